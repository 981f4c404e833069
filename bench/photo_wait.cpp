// tessaly-photo-wait COMMAND...: runs the command and prints the
// milliseconds from its start until the middle of the workspace (under the
// circle, off its frame, where a window placed at its start position shows
// it) is neither black nor the workspace's own colour: the photo is painted.
// Looks every half millisecond, which ImageMagick's import cannot; bench/
// compare.sh times the start with a photo by it. Needs an X server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int X = 141 + 248;  // the start position plus the workspace's middle
constexpr int Y = 146 + 278;
constexpr unsigned long WorkspaceColour = 0xdcedf6;  // RGB(220, 237, 246)

unsigned long pixelAt(Display *display)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), X, Y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

}  // namespace

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (argc < 2 || !display) {
        std::fputs("usage: tessaly-photo-wait COMMAND... (with DISPLAY set)\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Only the time goes to standard output.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    for (unsigned long pixel = 0; pixel == 0 || pixel == WorkspaceColour; pixel = pixelAt(display))
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    const auto shown = std::chrono::steady_clock::now();
    std::printf("%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(shown - start).count()));
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
