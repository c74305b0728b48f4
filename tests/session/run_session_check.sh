#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the program as a user's desktop would and checks it through the
# accessibility bus (session_check.py):
#   wayland  under a headless Wayland compositor (weston), natively;
#   x11      under Xvfb, with every control's role and name and a keyboard
#            walk through the whole window;
#   open     under Xvfb, items opened with a double click and Enter, through
#            xdg-open, by a default application for JPEG files that records
#            what it is given (set with xdg-mime in a scratch XDG home).
# The folder it shows is a small drive of pictures mounted for the check
# alone, in a mount namespace of its own. Ends with 77 (skipped) where a tool
# it needs is missing.
#
# usage: run_session_check.sh wayland|x11|open PROGRAM
set -eu
# mke2fs lives in /sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
mode=$1
program=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
drive=/media/vignettory-pictures

skip() { echo "skipped: $*"; exit 77; }
need() { command -v "$1" > /dev/null 2>&1 || skip "$1 is not installed"; }

if [ -z "${VIGNETTORY_SESSION_CHECK:-}" ]; then
    [ "$(id -u)" = 0 ] || skip "mounting the drive of pictures needs root"
    [ -d /media ] || skip "there is no /media to mount the drive of pictures on"
    need unshare; need mke2fs; need dbus-run-session
    # In a chroot / is no mount point, so no private mount namespace can be
    # made there, and mounting without one would show the drive outside.
    unshare --mount --propagation private true 2> /dev/null ||
        skip "no private mount namespace can be made here (is / a mount point?)"
    [ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
    /usr/bin/python3 -c 'import pyatspi' 2> /dev/null || skip "python3-pyatspi is not installed"
    case $mode in
    wayland)
        need weston
        ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so > /dev/null 2>&1 ||
            skip "Qt's Wayland plugin (qt6-wayland) is not installed" ;;
    x11) need Xvfb; need xdotool ;;
    open) need Xvfb; need xdotool; need xdg-open; need xdg-mime ;;
    *) echo "unknown mode $mode"; exit 2 ;;
    esac
    VIGNETTORY_SESSION_CHECK=1 exec unshare --mount --propagation private \
        dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
server_pids=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2> /dev/null || true
    for pid in $server_pids; do kill "$pid" 2> /dev/null || true; done
    umount "$drive" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# --- the drive of pictures: two JPEG files and a text file -------------------
mkdir "$work/pictures"
cp "$here/../fuzz/corpus/thumbnail_routine/sample_422.jpg" "$work/pictures/harbour.jpg"
cp "$here/../fuzz/corpus/thumbnail_routine/grey_progressive.jpg" "$work/pictures/night.jpg"
echo "not a picture" > "$work/pictures/notes.txt"
set -- harbour.jpg night.jpg notes.txt
if [ "$mode" = open ]; then
    # Names a URL or a shell would take apart, and one that is not UTF-8
    # (its caption shows the byte escaped).
    cp "$work/pictures/harbour.jpg" "$work/pictures/quay #2, 100% dusk.jpg"
    cp "$work/pictures/night.jpg" "$work/pictures/$(printf 'caf\351.jpg')"
    set -- "$@" "quay #2, 100% dusk.jpg" 'caf\xe9.jpg'
fi
mke2fs -q -F -t ext2 -L pictures -d "$work/pictures" "$work/drive.img" 2M > /dev/null
# A scratch /media, so that nothing is made in the real one.
mount -t tmpfs -o size=1m,mode=755 vignettory-media /media
mkdir "$drive"
mount -o loop,ro "$work/drive.img" "$drive"

# --- the display and the accessibility bus -----------------------------------
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
wait_until() {
    tries=0
    until eval "$1"; do
        tries=$((tries + 1))
        [ $tries -le 300 ] || { echo "gave up waiting: $2"; exit 1; }
        sleep 0.1
    done
}
if [ "$mode" = wayland ]; then
    weston --backend=headless-backend.so --socket=vignettory-check --idle-time=0 \
        > "$work/server.log" 2>&1 &
    server_pids="$server_pids $!"
    wait_until '[ -S "$XDG_RUNTIME_DIR/vignettory-check" ]' "the Wayland compositor"
    unset DISPLAY
    export WAYLAND_DISPLAY=vignettory-check QT_QPA_PLATFORM=wayland
    # Mesa's EGL, which Qt's Wayland plugin sets up, has no frame pointers:
    # under AddressSanitizer a leak report's stack through it stops after a
    # frame or two unless the slow unwinder is used, and then no entry of the
    # suppression list can match it.
    if [ -n "${ASAN_OPTIONS:-}" ]; then
        export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
    fi
else
    # -noreset: the accessibility bus launcher connects to set its address on
    # the root window and leaves again. Were it the last client, the server
    # would reset, and a program connecting meanwhile would be turned away
    # ("could not connect to display").
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3> "$work/display" 2> "$work/server.log" &
    server_pids="$server_pids $!"
    wait_until '[ -s "$work/display" ]' "Xvfb"
    DISPLAY=:$(cat "$work/display")
    unset WAYLAND_DISPLAY
    export DISPLAY QT_QPA_PLATFORM=xcb
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
server_pids="$server_pids $!"

# --- the desktop's default application for JPEG files: a recorder ------------
if [ "$mode" = open ]; then
    export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
    # Each argument it is given, as bytes, ended by a NUL.
    cat > "$work/record-opened" <<RECORDER
#!/bin/sh
printf '%s\\0' "\$@" >> "$work/opened"
RECORDER
    chmod +x "$work/record-opened"
    cat > "$XDG_DATA_HOME/applications/vignettory-check-viewer.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Recorder of opened files
Exec=$work/record-opened %f
MimeType=image/jpeg;
NoDisplay=true
ENTRY
    xdg-mime default vignettory-check-viewer.desktop image/jpeg
    [ "$(xdg-mime query default image/jpeg)" = vignettory-check-viewer.desktop ] ||
        { echo "FAIL: xdg-mime did not take the recorder as the default for JPEG files"; exit 1; }
    export VIGNETTORY_CHECK_OPENED="$work/opened"
fi

# --- the program -------------------------------------------------------------
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" > "$work/program.log" 2>&1 &
program_pid=$!

status=0
/usr/bin/python3 "$here/session_check.py" "$program_pid" "$drive" "$@" -- "$mode" || status=1

# The end a session asks for: the windows close and the program ends by
# itself. A program that has already ended did so on its own, which is a
# failure whatever its status.
if kill -TERM "$program_pid" 2> /dev/null; then
    wait_until '! kill -0 "$program_pid" 2> /dev/null' "the program to end after SIGTERM"
    ended_early=
else
    ended_early=1
fi
code=0
wait "$program_pid" || code=$?
program_pid=
if [ -n "$ended_early" ]; then
    echo "FAIL: the program ended before it was asked to, with $code"; status=1
elif [ $code -ne 0 ]; then
    echo "FAIL: the program ended with $code"; status=1
else
    echo "ok: the program ended cleanly"
fi
if [ $status -ne 0 ]; then
    echo "--- the program's output"; cat "$work/program.log"
    echo "--- the display server's output"; cat "$work/server.log"
fi
exit $status
