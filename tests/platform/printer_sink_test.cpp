/*
 * Checks each way a print job can leave the program: to a plain file, to a device path, or to an
 * lp program, and how one of them is chosen. The sink tests push the same bytes through deliver()
 * and read back what arrived, so a changed or lost byte shows up. Files and fake lp scripts live
 * in a temporary directory for each test. The choice test parses single texts first, then layers a
 * file in a home directory and an environment variable over the default.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/printer_sink.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tarnik::platform {
namespace {

// The stream is a temporary that closes at the end of its statement, so the script is complete on
// disk before it is made executable and run.
void write_script(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable. The old value is copied because setenv may invalidate
    // what getenv returned; the name is kept only as a pointer and must outlive the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one set to an empty string, so each is put back as it
    // was.
    bool had_ = false;
};

// The literal is split because \x1b would otherwise take the 3 as a further hex digit. The
// explicit length carries the string past its NUL, where a plain C string would end.
const std::string JOB(
    "\x1b"
    "3\0AB\r\n\f",
    7);  // a parameter of 0 is part of the job

TEST(PrinterSink, FileReceivesTheWholeJobAndReplacesIt) {
    TempDir dir;
    // Longer than the job, so a sink that did not truncate would leave a tail behind.
    std::ofstream(dir.file("out.prn")) << "old contents that are longer";
    FileSink sink(dir.file("out.prn"));
    EXPECT_TRUE(sink.ready());
    SinkResult r = sink.deliver(JOB);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, dir.file("out.prn"));
    EXPECT_EQ(read_whole_file(dir.file("out.prn")), JOB);

    FileSink nowhere(dir.file("missing/out.prn"));
    r = nowhere.deliver(JOB);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("missing/out.prn"), std::string::npos);
}

TEST(PrinterSink, DeviceIsReadyWhenItOpens) {
    TempDir dir;
    DeviceSink gone(dir.file("lp0"));
    EXPECT_FALSE(gone.ready());
    EXPECT_FALSE(gone.deliver(JOB).ok);

    // Opening the stream creates an empty regular file, which stands in for the device.
    std::ofstream(dir.file("lp0")).flush();
    DeviceSink device(dir.file("lp0"));
    EXPECT_TRUE(device.ready());
    EXPECT_TRUE(device.deliver(JOB).ok);
    EXPECT_EQ(read_whole_file(dir.file("lp0")), JOB);
}

TEST(PrinterSink, LpGetsTheQueueAsOneArgumentAndTheJobOnItsInput) {
    TempDir dir;
    const std::string lp = dir.file("lp");
    // The fake lp brackets each argument, so a queue name split at its spaces would show as
    // several pairs.
    write_script(lp,
                 "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                 "cat > \"$(dirname \"$0\")/job\"\n");
    // Run through a shell, this name would create the file "hacked"; passed as one argument it
    // stays text.
    const std::string queue = "desk; touch " + dir.file("hacked");
    LpSink sink(queue, lp);
    EXPECT_TRUE(sink.ready());
    SinkResult r = sink.deliver(JOB);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(read_whole_file(dir.file("args")), "[-d][" + queue + "][-o][raw]");
    EXPECT_EQ(read_whole_file(dir.file("job")), JOB);
    EXPECT_FALSE(::access(dir.file("hacked").c_str(), F_OK) == 0);
}

TEST(PrinterSink, LpRefusingOrMissingIsAFailure) {
    TempDir dir;
    write_script(dir.file("lp"), "exit 1\n");
    LpSink refusing("desk", dir.file("lp"));
    // At 1 MiB the job exceeds a pipe's usual buffer, so the sink is still writing when the script
    // exits.
    SinkResult r = refusing.deliver(std::string(1 << 20, 'x'));  // lp ends before reading it all
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("refused"), std::string::npos);

    LpSink missing("desk", dir.file("no-such-lp"));
    EXPECT_FALSE(missing.ready());
    EXPECT_FALSE(missing.deliver(JOB).ok);

    // PATH holds only the temporary directory, so an lp installed on the machine cannot be found
    // instead.
    ScopedEnv path("PATH", dir.path().c_str());
    EXPECT_EQ(find_program("lp"), dir.file("lp"));
    EXPECT_EQ(find_program("no-such-lp"), "");
}

TEST(PrinterSink, ChoiceFromEnvironmentThenHomeFileThenDefault) {
    struct Case {
        const char* text;
        bool ok;
        SinkChoice::Kind kind;
        const char* target;
    };
    const Case cases[] = {
        {"pdf:/tmp/a.pdf", true, SinkChoice::Kind::Pdf, "/tmp/a.pdf"},
        {"file:out.prn\r\n", true, SinkChoice::Kind::File, "out.prn"},
        {"device:/dev/usb/lp0", true, SinkChoice::Kind::Device, "/dev/usb/lp0"},
        {"lp:desk", true, SinkChoice::Kind::Lp, "desk"},
        {"lp:", false, SinkChoice::Kind::Pdf, ""},
        {"printer", false, SinkChoice::Kind::Pdf, ""},
    };
    for (const Case& c : cases) {
        SinkChoice out;
        EXPECT_EQ(parse_sink_choice(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out.kind, c.kind) << c.text;
            EXPECT_EQ(out.target, c.target) << c.text;
        }
    }

    TempDir home;
    {
        // Unset, so a setting in the tester's own environment cannot override the home file.
        ScopedEnv env(PRINTER_ENV, nullptr);
        SinkChoice d = choose_sink(home.path());
        EXPECT_EQ(d.kind, SinkChoice::Kind::Pdf);
        EXPECT_EQ(d.target, "");
        std::ofstream(home.file(PRINTER_CHOICE_FILE)) << "lp:office\n";
        EXPECT_EQ(choose_sink(home.path()).target, "office");
        // The paper's line is not the printer's, before or after it.
        std::ofstream(home.file(PRINTER_CHOICE_FILE)) << "paper:a4\nlp:office\n";
        EXPECT_EQ(choose_sink(home.path()).target, "office");
        // With a paper line alone, the default applies and no error is reported.
        std::ofstream(home.file(PRINTER_CHOICE_FILE)) << "Paper:a4\n";
        std::string error;
        EXPECT_EQ(choose_sink(home.path(), &error).kind, SinkChoice::Kind::Pdf);
        EXPECT_EQ(error, "");
        // Left for the blocks below, where the environment has to win over it.
        std::ofstream(home.file(PRINTER_CHOICE_FILE)) << "lp:office\n";
    }
    {
        ScopedEnv env(PRINTER_ENV, "device:/dev/usb/lp1");
        SinkChoice e = choose_sink(home.path());
        EXPECT_EQ(e.kind, SinkChoice::Kind::Device);
        EXPECT_EQ(e.target, "/dev/usb/lp1");
    }
    {
        ScopedEnv env(PRINTER_ENV, "nonsense");
        std::string error;
        // A bad environment value yields the default with an error; it does not fall back to the
        // home file's lp:office.
        SinkChoice e = choose_sink(home.path(), &error);
        EXPECT_EQ(e.kind, SinkChoice::Kind::Pdf);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace tarnik::platform
