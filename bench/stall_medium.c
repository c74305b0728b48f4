// A medium that stalls on command, for vignettory-stall-bench: a FUSE file
// system passing through to a backing folder. The control file holds
// "MODE MS". With MODE read, lookup or readdir, that operation on a path
// holding "stall" sleeps MS milliseconds (0: until the mode changes);
// readfail sleeps MS, then fails the read with EIO; all stalls every
// operation; slow delays every operation by MS; none stalls nothing.
// Root only. Build and mount (shown as a network share in the drive list):
//   gcc -O2 bench/stall_medium.c -o stall-medium $(pkg-config --cflags --libs fuse3)
//   ./stall-medium BACKING CONTROL MOUNTPOINT -f -o fsname=server:/photos,subtype=sshfs &
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char* backing;
static const char* control;

static void mode(char* m, long* ms) {
    FILE* f = fopen(control, "r");
    strcpy(m, "none"); *ms = 0;
    if (!f) return;
    if (fscanf(f, "%15s %ld", m, ms) < 1) strcpy(m, "none");
    fclose(f);
}
static void nap(long ms) { struct timespec t = {ms / 1000, (ms % 1000) * 1000000L}; nanosleep(&t, 0); }
static int maybe_stall(const char* op, const char* path) {
    char m[16]; long ms;
    mode(m, &ms);
    if (!strcmp(m, "readfail") && !strcmp(op, "read") && strstr(path, "stall")) { nap(ms); return -EIO; }
    if (!strcmp(m, "slow")) { nap(ms); return 0; }
    if (strcmp(m, "all") && strcmp(m, op)) return 0;
    if (strstr(path, "stall") == NULL && strcmp(m, "all")) return 0;
    if (ms > 0) { nap(ms); return 0; }
    for (;;) { nap(20); char n[16]; long x; mode(n, &x); if (strcmp(n, m)) return 0; }
}
static void full(char* out, const char* path) { snprintf(out, 4096, "%s%s", backing, path); }

static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi; maybe_stall("lookup", path);
    char p[4096]; full(p, path);
    return lstat(p, st) == 0 ? 0 : -errno;
}
static int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t off, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags) {
    (void)off; (void)fi; (void)flags; maybe_stall("readdir", path);
    char p[4096]; full(p, path);
    DIR* d = opendir(p);
    if (!d) return -errno;
    struct dirent* e;
    while ((e = readdir(d))) fill(buf, e->d_name, NULL, 0, 0);
    closedir(d);
    return 0;
}
static int fs_open(const char* path, struct fuse_file_info* fi) {
    char p[4096]; full(p, path);
    int fd = open(p, fi->flags & ~(O_CREAT | O_TRUNC));
    if (fd < 0) return -errno;
    fi->fh = (unsigned long)fd;
    fi->direct_io = 1;  // every read reaches us
    return 0;
}
static int fs_read(const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi) {
    int failed = maybe_stall("read", path);
    if (failed) return failed;
    ssize_t n = pread((int)fi->fh, buf, size, off);
    return n < 0 ? -errno : (int)n;
}
static int fs_release(const char* path, struct fuse_file_info* fi) { (void)path; close((int)fi->fh); return 0; }
static int fs_statfs(const char* path, struct statvfs* st) { (void)path; return statvfs(backing, st) == 0 ? 0 : -errno; }

static const struct fuse_operations ops = {
    .getattr = fs_getattr, .readdir = fs_readdir, .open = fs_open, .read = fs_read,
    .release = fs_release, .statfs = fs_statfs,
};

int main(int argc, char* argv[]) {
    // stallfs BACKING CONTROL MOUNTPOINT [fuse options]
    if (argc < 4) return 2;
    backing = realpath(argv[1], NULL);
    control = realpath(argv[2], NULL);
    argv[2] = argv[0];
    return fuse_main(argc - 2, argv + 2, &ops, NULL);
}
