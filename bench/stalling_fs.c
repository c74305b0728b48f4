/* A file system that stalls on command, for timing the window on a share
 * that hangs: a pass-through of a backing folder (FUSE, libfuse3) whose
 * look-ups, listings and reads block while the control file names them.
 *
 *   stalling-fs BACKING CONTROL MOUNTPOINT [FUSE OPTIONS]
 *
 * CONTROL holds one rule a line, "OPERATION PATH": OPERATION is getattr
 * (a look-up), readdir (a listing), read or any; PATH is a path inside the
 * file system ("/photos/summer") or "*" for all of them. An operation that a
 * rule names waits, re-reading the control file every 10 ms, until no rule
 * names it any more: for ever if the rule stays. Mounted with
 * -o fsname=server:/photos,subtype=sshfs it reads as a network share. */

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char backing[PATH_MAX];
static char control[PATH_MAX];

static int named(const char* operation, const char* path) {
    FILE* rules = fopen(control, "r");
    if (rules == NULL) return 0;
    char line[PATH_MAX + 32];
    int hit = 0;
    while (!hit && fgets(line, sizeof line, rules) != NULL) {
        line[strcspn(line, "\n")] = '\0';
        char* blank = strchr(line, ' ');
        if (blank == NULL) continue;
        *blank = '\0';
        const char* rule_path = blank + 1;
        const int operation_matches = strcmp(line, "any") == 0 || strcmp(line, operation) == 0;
        const int path_matches = strcmp(rule_path, "*") == 0 || strcmp(rule_path, path) == 0;
        hit = operation_matches && path_matches;
    }
    fclose(rules);
    return hit;
}

static void stall_while_named(const char* operation, const char* path) {
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (named(operation, path)) nanosleep(&pause, NULL);
}

static void real_path(char* out, const char* path) {
    snprintf(out, PATH_MAX, "%s%s", backing, path);
}

static int fs_getattr(const char* path, struct stat* info, struct fuse_file_info* file) {
    (void)file;
    stall_while_named("getattr", path);
    char real[PATH_MAX];
    real_path(real, path);
    return stat(real, info) == 0 ? 0 : -errno;
}

static int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* file, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)file;
    (void)flags;
    stall_while_named("readdir", path);
    char real[PATH_MAX];
    real_path(real, path);
    DIR* dir = opendir(real);
    if (dir == NULL) return -errno;
    for (struct dirent* entry = readdir(dir); entry != NULL; entry = readdir(dir)) {
        struct stat info;
        memset(&info, 0, sizeof info);
        info.st_ino = entry->d_ino;
        info.st_mode = (mode_t)(entry->d_type << 12);
        if (fill(buffer, entry->d_name, &info, 0, 0) != 0) break;
    }
    closedir(dir);
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* file) {
    char real[PATH_MAX];
    real_path(real, path);
    const int fd = open(real, file->flags & ~(O_CREAT | O_TRUNC | O_APPEND));
    if (fd < 0) return -errno;
    file->fh = (uint64_t)fd;
    return 0;
}

static int fs_read(const char* path, char* buffer, size_t size, off_t offset,
                   struct fuse_file_info* file) {
    stall_while_named("read", path);
    const ssize_t got = pread((int)file->fh, buffer, size, offset);
    return got < 0 ? -errno : (int)got;
}

static int fs_release(const char* path, struct fuse_file_info* file) {
    (void)path;
    close((int)file->fh);
    return 0;
}

static int fs_statfs(const char* path, struct statvfs* info) {
    (void)path;
    return statvfs(backing, info) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readdir = fs_readdir,
    .open = fs_open,
    .read = fs_read,
    .release = fs_release,
    .statfs = fs_statfs,
};

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s BACKING CONTROL MOUNTPOINT [FUSE OPTIONS]\n", argv[0]);
        return 2;
    }
    if (realpath(argv[1], backing) == NULL || realpath(argv[2], control) == NULL) {
        perror(argv[1]);
        return 2;
    }
    argv[2] = argv[0];
    return fuse_main(argc - 2, argv + 2, &operations, NULL);
}
