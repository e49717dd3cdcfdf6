// count-frames WINDOW
// Counts the frames that the X window WINDOW (its id, in decimal or as 0x...) shows: every buffer
// swap of a game draws into its window, which the X server reports as damage. Prints "ready" once
// it listens, then the running count, one line per frame seen, and ends when the window or the
// display goes. The end-to-end tests wait on it for frames the game has drawn, which on a busy
// machine come late, rather than for a time that a slow frame outlasts.
//
// Frames that come faster than the counter reads them are seen as one: the count never runs
// ahead of the game, it can only lag behind it, so a wait for N frames waits for at least N.
// Exits 0 when the window or the display went, 1 when WINDOW is no window id, 2 when the display
// cannot be opened, 3 when the display does not report damage.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// A window that goes while we ask about it ends the count; nothing is wrong then.
int EndOnError(Display*, XErrorEvent*)
{
    std::exit(0);
}

int EndOnDisplayLoss(Display*)
{
    std::exit(0);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: count-frames WINDOW\n");
        return 1;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0)
    {
        std::fprintf(stderr, "count-frames: \"%s\" is no window id\n", argv[1]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "count-frames: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (XDamageQueryExtension(display, &damageEvent, &damageError) == 0)
    {
        std::fprintf(stderr, "count-frames: the display does not report damage\n");
        XCloseDisplay(display);
        return 3;
    }
    XSetErrorHandler(EndOnError);
    XSetIOErrorHandler(EndOnDisplayLoss);

    const Window window = static_cast<Window>(id);
    XSelectInput(display, window, StructureNotifyMask);
    // One event each time the window's damage goes from none to some; taking the damage away
    // again readies the next one.
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    unsigned long frames = 0;
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEvent + XDamageNotify)
        {
            XDamageSubtract(display, damage, None, None);
            std::printf("%lu\n", ++frames);
            std::fflush(stdout);
        }
        else if (event.type == DestroyNotify && event.xdestroywindow.window == window)
        {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
