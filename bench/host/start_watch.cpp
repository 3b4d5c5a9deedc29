// Starts a program on the X display and reports when its first top-level window is mapped.
//
//   dreva-start-watch SECONDS PROGRAM [ARGS...]
//
// Prints "start EPOCH_MS" when the program is started and "mapped MS" (milliseconds after the
// start) when its first window that is not override-redirect is mapped; the rest is left to
// the caller. Ends the program's process group after SECONDS, or when standard input closes.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SECONDS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  // Selected before the program starts, so no map can be missed.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto wall = std::chrono::system_clock::now();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    close(ConnectionNumber(display));
    execvp(argv[2], argv + 2);
    std::perror("exec");
    _exit(127);
  }
  setpgid(child, child);
  std::printf("start %.1f\n",
              std::chrono::duration<double, std::milli>(wall.time_since_epoch()).count());
  std::fflush(stdout);

  bool mapped = false;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  while (ms_since(start) < seconds * 1000) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect && !mapped) {
        mapped = true;
        std::printf("mapped %.1f\n", ms_since(start));
        std::fflush(stdout);
      }
    }
    if (poll(fds, 2, 50) > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      char byte;
      if (read(STDIN_FILENO, &byte, 1) <= 0) break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::printf("ended %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      XCloseDisplay(display);
      return 0;
    }
  }
  kill(-child, SIGTERM);
  for (int i = 0; i < 40 && waitpid(child, nullptr, WNOHANG) == 0; ++i) usleep(50000);
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  return 0;
}
