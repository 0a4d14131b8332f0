// Device errors: a disk that is full, read-only, failing or gone, a printer that is not ready.
// DOS called a critical-error handler for these and let the user retry or give up; here the
// same question is asked where such an error is detected.
//
// The layer is a Vfs that wraps the one in force: every open, read, write, truncate and sync
// that fails with a device error asks the installed handler, which answers Retry (the call is
// made again) or Fail (the error goes back to the caller, who reports it through the engine's
// codes). With no handler installed every device error fails at once, so the engine and its
// tests run without a terminal. Printer output asks the handler itself (report_device_error
// with disk off).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/file.h"

namespace tarnik::platform {

enum class DeviceOperation { Open, Create, Read, Write };

struct DeviceError {
    int sys_errno = 0;
    DeviceOperation operation = DeviceOperation::Read;
    std::string path;  // the file met; empty for a device other than a disk
    bool disk = true;  // false: a printer or another character device
};

enum class DeviceAnswer { Retry, Fail };

using DeviceErrorHandler = std::function<DeviceAnswer(const DeviceError&)>;

// Thrown by a handler when the user gives up on a device other than a disk: the operation
// under way is abandoned and the main loop takes over again.
struct OperationAbandoned : std::runtime_error {
    OperationAbandoned() : std::runtime_error("operation abandoned after a device error") {}
};

// Errors of the device rather than of the request: ENOSPC, EDQUOT, EROFS, EIO, ENODEV, ENXIO,
// ENOMEDIUM.
bool is_device_errno(int e);

// The DOS device-error number (0-15) that names the error in the dialogue's message table:
// 0 write-protected (EROFS), 2 drive not ready (ENODEV, ENXIO, ENOMEDIUM), 10 write fault
// (ENOSPC, EDQUOT, EIO while writing or creating), 11 read fault (EIO while reading),
// 12 general failure (anything else).
int dos_device_error_code(const DeviceError& e);

// Asks the handler (Fail when none is installed, or while it is already asking).
DeviceAnswer report_device_error(const DeviceError& e);

class ScopedDeviceErrorHandler {
public:
    explicit ScopedDeviceErrorHandler(DeviceErrorHandler handler);
    ~ScopedDeviceErrorHandler();
    ScopedDeviceErrorHandler(const ScopedDeviceErrorHandler&) = delete;
    ScopedDeviceErrorHandler& operator=(const ScopedDeviceErrorHandler&) = delete;

private:
    DeviceErrorHandler previous_;
};

// The Vfs that asks the handler; everything else goes to `inner` unchanged.
class DeviceErrorVfs final : public Vfs {
public:
    explicit DeviceErrorVfs(Vfs& inner) : inner_(inner) {}
    std::unique_ptr<FileHandle> open(const std::string& path, OpenMode mode, int& err) override;
    int remove(const std::string& path) override { return inner_.remove(path); }
    int rename(const std::string& from, const std::string& to) override { return inner_.rename(from, to); }
    bool exists(const std::string& path) override { return inner_.exists(path); }
    int sync_dir(const std::string& dir) override { return inner_.sync_dir(dir); }
    int free_space(const std::string& path, std::uint64_t& bytes) override { return inner_.free_space(path, bytes); }
    std::string resolve(const std::string& path) override { return inner_.resolve(path); }
    PathKind kind(const std::string& path) override { return inner_.kind(path); }
    bool list_folder(const std::string& folder, std::vector<std::string>& names) override {
        return inner_.list_folder(folder, names);
    }
    int identify(const std::string& path, FileIdentity& out) override { return inner_.identify(path, out); }
    Vfs* threaded_reads() override { return inner_.threaded_reads(); }

private:
    Vfs& inner_;
};

// Puts a DeviceErrorVfs over the Vfs in force for the lifetime of this object.
class ScopedDeviceErrorVfs {
public:
    ScopedDeviceErrorVfs() : vfs_(platform::vfs()), scope_(vfs_) {}

private:
    DeviceErrorVfs vfs_;
    ScopedVfs scope_;
};

}  // namespace tarnik::platform
