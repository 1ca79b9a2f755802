#pragma once
// Runs the built lomf as a user would: its own arguments, a private home folder (settings, demo
// folders and the lock's runtime folder below it), a working folder, no display and no session bus
// unless a test adds them; stdout and stderr are collected. For tests only.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/test_support.h"

extern char** environ;

namespace testsupport {

struct LomfRun {
    int exitCode = -1;  // the 8-bit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The settings folder of a private home.
inline std::string LomfSettingsFolder(const std::string& home) { return home + "/.config/Brimwell, Inc/Loomfold"; }

// A program started in the background, for tests that act on it while it runs (a signal).
struct StartedProgram {
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
};

// Starts program with args in cwd, HOME=home and XDG_RUNTIME_DIR=<home>/run, its config, cache
// (where its offices' profiles go) and data folders below home; extraEnv entries ("NAME=value")
// are added. pid is -1 when it could not be started.
inline StartedProgram StartProgramInBackground(const std::string& program, const std::vector<std::string>& args,
                                               const std::string& home, const std::string& cwd,
                                               const std::vector<std::string>& extraEnv = {}) {
    std::filesystem::create_directories(home + "/run");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool drop = false;
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
                                 "QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=",
                                 "DBUS_STARTER_ADDRESS=", "DBUS_STARTER_BUS_TYPE=", "XDG_DOCUMENTS_DIR="}) {
            if (entry.rfind(name, 0) == 0) drop = true;
        }
        if (!drop) env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
    for (const std::string& e : extraEnv) env.push_back(e);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    StartedProgram started;
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return started;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    started.pid = pid;
    started.outFd = outPipe[0];
    started.errFd = errPipe[0];
    return started;
}

// Reads what the program writes until it closes its standard output and error (a program it left
// running that holds them keeps this waiting), then collects it.
inline LomfRun FinishProgram(StartedProgram& started) {
    LomfRun run;
    if (started.pid < 0) return run;
    // stderr is read after stdout: keep what a run writes there small.
    run.out = ReadToEnd(started.outFd);
    run.err = ReadToEnd(started.errFd);
    ::close(started.outFd);
    ::close(started.errFd);
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    started = {};
    return run;
}

// Runs program with args in cwd, HOME=home and XDG_RUNTIME_DIR=<home>/run; extraEnv entries
// ("NAME=value") are added.
inline LomfRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& home,
                          const std::string& cwd, const std::vector<std::string>& extraEnv = {}) {
    StartedProgram started = StartProgramInBackground(program, args, home, cwd, extraEnv);
    return FinishProgram(started);
}

// Runs program with args as RunProgram does, on a private session bus of its own that ends with it
// and starts services from servicesFolder; the bus's configuration is written into folder. Any
// user may connect to it, so a test can call as another user.
inline LomfRun RunOnPrivateSessionBus(const std::string& folder, const std::string& servicesFolder,
                                      const std::string& program, const std::vector<std::string>& args,
                                      const std::string& home, const std::string& cwd,
                                      const std::vector<std::string>& extraEnv = {}) {
    const std::string config = folder + "/session.conf";
    WriteFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:tmpdir=" +
                  folder + "</listen><auth>EXTERNAL</auth><servicedir>" + servicesFolder +
                  "</servicedir>"
                  "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    std::vector<std::string> all{"--config-file=" + config, "--", program};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/dbus-run-session", all, home, cwd, extraEnv);
}

}  // namespace testsupport
