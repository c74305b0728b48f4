// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/drive_list.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <locale.h>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include <libmount.h>

#include "platform/core/ascii.h"
#include "platform/core/directory_search.h"

namespace vignettory {

namespace {

// One line of the mount table, escapes decoded.
struct Mount {
    std::string target;
    std::string source;
    std::string type;
    std::string root;    // the part of the source's filesystem seen at target
    std::string subvol;  // btrfs: the subvolume mounted, if named
};

// ---- Reading the mount table ------------------------------------------

struct TableDeleter {
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterDeleter {
    void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

std::string subvolume_of(libmnt_fs* fs) {
    char* value = nullptr;
    size_t size = 0;
    if (mnt_optstr_get_option(mnt_fs_get_fs_options(fs), "subvol", &value, &size) != 0 ||
        value == nullptr)
        return {};
    return std::string(value, size);
}

Mount mount_of(libmnt_fs* fs) {
    return Mount{text_or_empty(mnt_fs_get_target(fs)), text_or_empty(mnt_fs_get_source(fs)),
                 text_or_empty(mnt_fs_get_fstype(fs)), text_or_empty(mnt_fs_get_root(fs)),
                 subvolume_of(fs)};
}

// A line the parser cannot read is left out rather than losing every drive,
// whatever the library version's default.
int skip_unreadable_line(libmnt_table*, const char*, int) { return 1; }

// Fills `mounts` in table order; returns 0 or an errno code. Builds and
// drops every libmount object here, so that the caller can throw with errno
// that no clean-up has touched since.
int read_mount_table(const std::string& path, std::vector<Mount>& mounts) {
    const std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
    const std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!table || !iter) return ENOMEM;
    mnt_table_set_parser_errcb(table.get(), skip_unreadable_line);
    if (const int rc = mnt_table_parse_file(table.get(), path.c_str()); rc != 0)
        return rc < 0 ? -rc : EIO;
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) mounts.push_back(mount_of(fs));
    return 0;
}

// ---- Volume labels ------------------------------------------------------

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// udev writes a blank in a label as \x20, and every other byte it will not
// put in a file name the same way.
std::string decode_label_name(std::string_view name) {
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool escape = name[i] == '\\' && i + 3 < name.size() &&
                            name[i + 1] == 'x' && hex_digit(name[i + 2]) >= 0 &&
                            hex_digit(name[i + 3]) >= 0;
        if (!escape) {
            label += name[i];
            continue;
        }
        label += static_cast<char>(hex_digit(name[i + 2]) * 16 + hex_digit(name[i + 3]));
        i += 3;
    }
    return label;
}

// A device path with every link that exists resolved, so that a label's link
// "../../sda1" and a source "/dev/disk/by-uuid/..." meet on one name.
std::string device_key(const std::filesystem::path& path) {
    std::error_code ignored;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
    return resolved.empty() ? path.lexically_normal().string() : resolved.string();
}

std::map<std::string, std::string> labels_by_device(const std::string& folder) {
    std::map<std::string, std::string> labels;
    DirectorySearch search(folder, DirectorySearch::Wanted::everything);
    while (const auto entry = search.next()) {
        const std::filesystem::path link = std::filesystem::path(folder) / entry->name;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(link, error);
        if (error) continue;
        labels.emplace(device_key(link.parent_path() / target), decode_label_name(entry->name));
    }
    return labels;
}

// ---- Lower case ---------------------------------------------------------

// Labels and share names may hold any letter, so lower-case by Unicode's
// mapping, whatever locale the program runs in. Bytes that are not UTF-8
// are kept as they are.
class Utf8Locale {
public:
    Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    ~Utf8Locale() {
        if (locale_ != locale_t{}) freelocale(locale_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

class UsingLocale {
public:
    explicit UsingLocale(locale_t locale) : previous_(uselocale(locale)) {}
    ~UsingLocale() { uselocale(previous_); }
    UsingLocale(const UsingLocale&) = delete;
    UsingLocale& operator=(const UsingLocale&) = delete;

private:
    locale_t previous_;
};

std::string lower_case(const std::string& text) {
    static const Utf8Locale utf8;
    if (utf8.get() == locale_t{}) return ascii_lower(text);
    const UsingLocale in_utf8(utf8.get());
    std::string lowered;
    std::mbstate_t in{};
    std::size_t at = 0;
    while (at < text.size()) {
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, text.data() + at, text.size() - at, &in);
        if (used == 0 || used > text.size() - at) {  // a NUL, or bytes that are no character
            lowered += text[at++];
            in = std::mbstate_t{};
            continue;
        }
        std::array<char, MB_LEN_MAX> out{};
        std::mbstate_t state{};
        const std::size_t made = std::wcrtomb(out.data(), static_cast<wchar_t>(std::towlower(wide)), &state);
        if (made == static_cast<std::size_t>(-1))
            lowered.append(text, at, used);
        else
            lowered.append(out.data(), made);
        at += used;
    }
    return lowered;
}

// ---- Which mounts are drives -------------------------------------------

bool is_root(const Mount& mount) { return mount.target == "/"; }

// `place` itself or anything below it.
bool is_under(std::string_view target, std::string_view place) {
    return target == place || target.starts_with(std::string(place) + "/");
}

bool is_network(const Mount& mount) {
    static const std::set<std::string, std::less<>> network_types = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};
    return network_types.contains(mount.type) || mount.source.starts_with("//");
}

bool is_system_type(const Mount& mount) {
    static const std::set<std::string, std::less<>> system_types = {
        "proc",      "sysfs",       "devtmpfs",  "devpts",          "tmpfs",
        "ramfs",     "cgroup",      "cgroup2",   "securityfs",      "debugfs",
        "tracefs",   "configfs",    "pstore",    "bpf",             "efivarfs",
        "mqueue",    "hugetlbfs",   "fusectl",   "binfmt_misc",     "autofs",
        "rpc_pipefs", "nsfs",       "overlay",   "squashfs",        "fuse.portal",
        "fuse.gvfsd-fuse", "fuse.lxcfs"};
    return system_types.contains(mount.type);
}

bool is_system_place(const Mount& mount) {
    static const std::array<std::string_view, 11> system_places = {
        "/boot", "/efi", "/usr", "/var", "/tmp", "/opt", "/srv", "/snap", "/proc", "/sys", "/dev"};
    const std::string_view target = mount.target;
    if (std::any_of(system_places.begin(), system_places.end(),
                    [&](std::string_view place) { return is_under(target, place); }))
        return true;
    return is_under(target, "/run") && !is_under(target, "/run/media");
}

bool has_hidden_component(const Mount& mount) {
    return mount.target.find("/.") != std::string::npos;
}

// A bind mount shows a part of a filesystem that is already somewhere else.
// A btrfs subvolume names its own root, and is no bind mount of it.
bool is_bind_mount(const Mount& mount) {
    return mount.root != "/" && mount.root != mount.subvol;
}

bool may_be_drive(const Mount& mount) {
    if (is_system_type(mount) || is_system_place(mount) || has_hidden_component(mount) ||
        is_bind_mount(mount))
        return false;
    return mount.source.starts_with("/dev/") || is_network(mount);
}

// What a second mount of the same thing would repeat.
std::string sameness_key(const Mount& mount) { return mount.source + '\n' + mount.root; }

// Mounts still visible: of several mounts on one point the table lists the
// one on top last. Table order is kept.
std::vector<Mount> visible_mounts(const std::vector<Mount>& mounts) {
    std::map<std::string, std::size_t> last_on_point;
    for (std::size_t i = 0; i < mounts.size(); ++i) last_on_point[mounts[i].target] = i;
    std::vector<Mount> visible;
    for (std::size_t i = 0; i < mounts.size(); ++i)
        if (last_on_point[mounts[i].target] == i) visible.push_back(mounts[i]);
    return visible;
}

// ---- Captions -----------------------------------------------------------

bool is_removable(const Mount& mount) {
    return mount.target.starts_with("/media/") || mount.target.starts_with("/run/media/");
}

std::string caption_of(const Mount& mount, const std::map<std::string, std::string>& labels) {
    if (is_removable(mount)) return mount.target;
    if (is_network(mount)) return mount.target + " " + lower_case(mount.source);
    const auto label = mount.source.empty() ? labels.end() : labels.find(device_key(mount.source));
    return mount.target + " [" + (label != labels.end() ? lower_case(label->second) : "") + "]";
}

std::string path_of(const Mount& mount) { return is_root(mount) ? "/" : mount.target + "/"; }

Drive drive_of(const Mount& mount, const std::map<std::string, std::string>& labels) {
    return Drive{caption_of(mount, labels), path_of(mount)};
}

std::vector<Mount> drive_mounts(const std::vector<Mount>& table) {
    std::vector<Mount> visible = visible_mounts(table);
    const auto root = std::find_if(visible.begin(), visible.end(), is_root);
    // The root is always a drive, even where the table does not list it
    // (a chroot, a bare container).
    std::vector<Mount> drives{root != visible.end() ? *root : Mount{"/", "", "", "/", ""}};
    std::set<std::string> shown{sameness_key(drives.front())};
    for (const Mount& mount : visible) {
        if (is_root(mount) || !may_be_drive(mount)) continue;
        if (shown.insert(sameness_key(mount)).second) drives.push_back(mount);
    }
    std::sort(drives.begin(), drives.end(),
              [](const Mount& a, const Mount& b) { return a.target < b.target; });
    return drives;
}

}  // namespace

std::vector<Drive> list_drives(const DriveSources& sources) {
    std::vector<Mount> table;
    if (const int error = read_mount_table(sources.mountinfo, table); error != 0) {
        errno = error;
        throw std::system_error(error, std::generic_category(),
                                "cannot read the mount table " + sources.mountinfo);
    }
    const std::vector<Mount> mounts = drive_mounts(table);
    const std::map<std::string, std::string> labels = labels_by_device(sources.labels_folder);
    std::vector<Drive> drives;
    for (const Mount& mount : mounts) drives.push_back(drive_of(mount, labels));
    return drives;
}

}  // namespace vignettory
