// A converter for tests that records how it was started. It writes to the file
// named by $RECORDER_LOG, else to its argument 2 (the output file, which it thereby
// creates): its argument count, each argument, and 1 or 0 for whether argument 2
// existed when it started, each followed by a NUL byte; then the bytes of its
// argument 1 (the input file) as it found them. It writes $RECORDER_SAY, when
// set, to its standard output and "err:" and the same to its standard error, and
// tries to read a byte of its standard input, writing "stdin:" and that byte or
// "stdin:end" when $RECORDER_SAY is set. It ends with the status
// $RECORDER_STATUS (0 when unset), or by the signal $RECORDER_SIGNAL when set.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    struct stat st;
    const bool outExisted = argc > 2 && lstat(argv[2], &st) == 0;
    const char* log = std::getenv("RECORDER_LOG");
    if (log == nullptr && argc > 2) {
        log = argv[2];
    }
    if (log != nullptr) {
        std::FILE* out = std::fopen(log, "wb");
        if (out == nullptr) {
            return 99;
        }
        std::string record = std::to_string(argc) + '\0';
        for (int i = 0; i < argc; ++i) {
            record += std::string(argv[i]) + '\0';
        }
        record += std::string(outExisted ? "1" : "0") + '\0';
        std::fwrite(record.data(), 1, record.size(), out);
        if (std::FILE* in = argc > 1 ? std::fopen(argv[1], "rb") : nullptr) {
            int c;
            while ((c = std::getc(in)) != EOF) std::putc(c, out);
            std::fclose(in);
        }
        std::fclose(out);
    }
    if (const char* say = std::getenv("RECORDER_SAY")) {
        std::printf("%s\n", say);
        std::fflush(stdout);
        std::fprintf(stderr, "err:%s\n", say);
        const int c = std::getchar();
        if (c == EOF) {
            std::printf("stdin:end\n");
        } else {
            std::printf("stdin:%c\n", c);
        }
        std::fflush(stdout);
    }
    if (const char* sig = std::getenv("RECORDER_SIGNAL")) {
        raise(std::atoi(sig));
    }
    const char* status = std::getenv("RECORDER_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}
