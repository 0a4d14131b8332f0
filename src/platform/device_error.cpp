/*
 * Repeats failed file calls for as long as the installed handler answers Retry.
 * DeviceErrorVfs::open wraps each handle it gets from the inner Vfs, and the wrapper keeps the
 * path so that later errors can name the file. Its calls pass their error through ask_again to
 * report_device_error, which consults the one handler shared by the whole process. The caller sees
 * only the result of the last attempt.
 */
#include "platform/device_error.h"

#include <cerrno>

namespace tarnik::platform {

namespace {

DeviceErrorHandler& handler() {
    static DeviceErrorHandler h;
    return h;
}

// Set only while the handler runs, so file access made by the handler itself fails straight back
// to it instead of recursing.
bool asking = false;  // a device error met while the handler asks is not asked about again

// Asks about st's error when it is one of the device; true when the call is to be made again.
bool ask_again(int e, DeviceOperation op, const std::string& path) {
    if (e == 0 || !is_device_errno(e)) return false;
    return report_device_error({e, op, path, true}) == DeviceAnswer::Retry;
}

class DeviceErrorHandle final : public FileHandle {
public:
    DeviceErrorHandle(std::unique_ptr<FileHandle> inner, std::string path)
        : inner_(std::move(inner)), path_(std::move(path)) {}

    IoStatus read_at(std::uint64_t offset, void* buf, std::size_t len) override {
        IoStatus st;
        // Success and errors that are not the device's end the loop after one pass; there is no
        // limit on retries, the handler's answer decides.
        do st = inner_->read_at(offset, buf, len);
        while (ask_again(st.err, DeviceOperation::Read, path_));
        return st;
    }
    IoStatus write_at(std::uint64_t offset, const void* buf, std::size_t len) override {
        // A retry writes the whole block again at the same offset.
        IoStatus st;
        do st = inner_->write_at(offset, buf, len);
        while (ask_again(st.err, DeviceOperation::Write, path_));
        return st;
    }
    IoStatus size(std::uint64_t& out) override {
        IoStatus st;
        // A size query counts as a Read, so EIO here gives code 11, while EIO from sync(), counted
        // as a Write, gives 10.
        do st = inner_->size(out);
        while (ask_again(st.err, DeviceOperation::Read, path_));
        return st;
    }
    IoStatus truncate(std::uint64_t len) override {
        IoStatus st;
        do st = inner_->truncate(len);
        while (ask_again(st.err, DeviceOperation::Write, path_));
        return st;
    }
    IoStatus sync() override {
        IoStatus st;
        do st = inner_->sync();
        while (ask_again(st.err, DeviceOperation::Write, path_));
        return st;
    }
    IoStatus sync_data() override {
        IoStatus st;
        do st = inner_->sync_data();
        while (ask_again(st.err, DeviceOperation::Write, path_));
        return st;
    }
    void start_writeback(std::uint64_t offset, std::size_t len) override { inner_->start_writeback(offset, len); }
    // Passed through without asking: a failed close is reported to the caller and never repeated.
    IoStatus close() override { return inner_->close(); }

private:
    std::unique_ptr<FileHandle> inner_;
    std::string path_;
};

}  // namespace

bool is_device_errno(int e) {
    switch (e) {
        case ENOSPC:
        case EDQUOT:
        case EROFS:
        case EIO:
        case ENODEV:
        case ENXIO:
#ifdef ENOMEDIUM
        case ENOMEDIUM:
#endif
            return true;
        default: return false;
    }
}

int dos_device_error_code(const DeviceError& e) {
    switch (e.sys_errno) {
        case EROFS: return 0;
        case ENODEV:
        case ENXIO:
#ifdef ENOMEDIUM
        case ENOMEDIUM:
#endif
            return 2;
        case ENOSPC:
        case EDQUOT: return 10;
        // Opening an existing file counts as reading: EIO gives 11 for Open and 10 for Create.
        case EIO: return e.operation == DeviceOperation::Read || e.operation == DeviceOperation::Open ? 11 : 10;
        default: return 12;
    }
}

DeviceAnswer report_device_error(const DeviceError& e) {
    if (!handler() || asking) return DeviceAnswer::Fail;
    asking = true;
    // Clears the flag on every way out, including a handler that throws OperationAbandoned;
    // otherwise all later device errors would fail unasked.
    struct Done {
        ~Done() { asking = false; }
    } done;
    return handler()(e);
}

ScopedDeviceErrorHandler::ScopedDeviceErrorHandler(DeviceErrorHandler h) : previous_(std::move(handler())) {
    handler() = std::move(h);
}

// Puts back the handler taken over at construction, so nested scopes must end in reverse order.
ScopedDeviceErrorHandler::~ScopedDeviceErrorHandler() { handler() = std::move(previous_); }

std::unique_ptr<FileHandle> DeviceErrorVfs::open(const std::string& path, OpenMode mode, int& err) {
    const bool creating = mode == OpenMode::Create || mode == OpenMode::CreateNew || mode == OpenMode::CreatePrivate;
    for (;;) {
        std::unique_ptr<FileHandle> h = inner_.open(path, mode, err);
        if (h) return std::make_unique<DeviceErrorHandle>(std::move(h), path);
        // Opening an existing file for writing on a read-only medium is not asked about: the
        // caller may go on read-only (the settings file does).
        if (!creating && err == EROFS) return nullptr;
        if (!is_device_errno(err)) return nullptr;
        // On Fail, err still holds the last attempt's error for the caller.
        if (report_device_error({err, creating ? DeviceOperation::Create : DeviceOperation::Open, path, true}) !=
            DeviceAnswer::Retry)
            return nullptr;
    }
}

}  // namespace tarnik::platform
