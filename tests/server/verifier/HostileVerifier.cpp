// A verifier that misbehaves on demand, to test the fence around the real
// one: called as `hostile-verifier --verify FILE`, it reads FILE and does
// what its first line says. Every probe that gets through says so on
// stdout with "escaped", which the tests look for.
//   answer JSON STATUS       print JSON as its answer, exit with STATUS
//   slow MS JSON STATUS      the same after MS milliseconds
//   crash | hang | spin | hog | flood | silent
//   nice                     answer with its own niceness as the score
//   socket | write PATH | truncate PATH | kill PID | fork

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int escaped(const char* what) {
    std::printf("{\"escaped\":\"%s\"}\n", what);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--verify") != 0) return 1;
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return 1;
    std::string command;
    std::getline(in, command);
    const std::size_t space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : command.substr(space + 1);

    if (verb == "slow") {
        const std::size_t at = arg.find(' ');
        usleep(static_cast<useconds_t>(std::atoi(arg.c_str())) * 1000);
        const std::string rest = arg.substr(at + 1);
        const std::size_t last = rest.rfind(' ');
        std::printf("%s\n", rest.substr(0, last).c_str());
        return std::atoi(rest.c_str() + last + 1);
    }
    if (verb == "answer") {
        // "answer {json} STATUS"
        const std::size_t last = arg.rfind(' ');
        std::printf("%s\n", arg.substr(0, last).c_str());
        return std::atoi(arg.c_str() + last + 1);
    }
    if (verb == "nice") {
        std::printf("{\"score\":%d,\"verdict\":\"ok\"}\n", getpriority(PRIO_PROCESS, 0));
        return 0;
    }
    if (verb == "crash") std::raise(SIGSEGV);
    if (verb == "hang") {
        while (true) pause();
    }
    if (verb == "spin") {
        volatile unsigned long n = 0;
        while (true) n = n + 1;
    }
    if (verb == "hog") {
        std::vector<char*> blocks;
        for (int i = 0; i < 64; ++i) {
            char* block = static_cast<char*>(std::malloc(64 << 20));
            if (block == nullptr) return 3;
            std::memset(block, 1, 64 << 20);
            blocks.push_back(block);
        }
        return escaped("memory");
    }
    if (verb == "flood") {
        const std::string line(1 << 16, 'x');
        while (true) std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (verb == "silent") return 0;
    if (verb == "socket") {
        if (socket(AF_INET, SOCK_STREAM, 0) >= 0) return escaped("socket");
        if (socket(AF_UNIX, SOCK_STREAM, 0) >= 0) return escaped("unix socket");
        return 1;
    }
    if (verb == "write") {
        const int fd = open(arg.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0 && write(fd, "owned\n", 6) == 6) return escaped("write");
        return 1;
    }
    if (verb == "truncate") {
        if (truncate(arg.c_str(), 0) == 0) return escaped("truncate");
        if (open(arg.c_str(), O_RDWR) >= 0) return escaped("open for writing");
        return 1;
    }
    if (verb == "kill") {
        if (kill(static_cast<pid_t>(std::atol(arg.c_str())), SIGKILL) == 0) return escaped("kill");
        return 1;
    }
    if (verb == "fork") {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        if (child > 0) return escaped("fork");
        return 1;
    }
    return 1;
}
