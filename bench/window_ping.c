/* How long a window's main thread does not answer: sends the window
 * _NET_WM_PING every 50 ms, as a window manager would, and times the echoes
 * that Qt sends back to the root window from its main thread.
 *
 *   window-ping WINDOW_ID SECONDS
 *
 * Prints the longest time between two echoes, and between the last echo and
 * the end, in seconds. The X server answers nothing itself, so a window that
 * is gone or hung shows as one long gap. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s WINDOW_ID SECONDS\n", argv[0]);
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // Qt sends its echo to the root window for StructureNotify and
    // SubstructureRedirect; redirection belongs to a window manager.
    XSelectInput(display, root, StructureNotifyMask);

    const double start = now();
    double last_echo = start, longest = 0, next_ping = start;
    unsigned long sent = 0, echoed = 0;
    while (now() - start < seconds) {
        if (now() >= next_ping) {
            XEvent event = {0};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long)ping;
            event.xclient.data.l[1] = (long)++sent;
            event.xclient.data.l[2] = (long)window;
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            next_ping += 0.05;
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                (Atom)event.xclient.data.l[0] == ping) {
                const double t = now();
                if (t - last_echo > longest) longest = t - last_echo;
                last_echo = t;
                ++echoed;
            }
        }
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    const double tail = now() - last_echo;
    printf("pings %lu echoes %lu longest_gap_s %.2f unanswered_at_end_s %.2f\n", sent, echoed,
           longest > tail ? longest : tail, tail);
    XCloseDisplay(display);
    return 0;
}
