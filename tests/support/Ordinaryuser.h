#pragma once

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `check` in a forked child as the ordinary user "nobody" (when this
// process is root; otherwise as this user), so permissions count as they do
// for users. True when `check` returned true; false when it did not, when
// root could not be given up, or when the child took longer than `seconds`
// (then it is stopped: a hang fails the test instead of blocking the run).
inline bool AsOrdinaryUser(const std::function<bool()>& check, unsigned seconds = 60)
{
    constexpr unsigned Nobody = 65534;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::alarm(seconds);
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
