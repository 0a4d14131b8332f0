// The device-error dialogue on the console: the small box at the top left that names the
// drive and the error and lets the user retry or give up. Installed as the device-error
// handler of the file layer (platform/device_error.h) while the console is taken over.
#pragma once

#include "platform/device_error.h"

namespace tarnik {

// The message of a DOS device-error number (low four bits).
const char* device_error_message(int dos_code);

// Shows the dialogue and waits for a key. A disk: the saved cells come back; ESC answers
// Fail, any other key Retry. A device other than a disk: the operation is abandoned
// (platform::OperationAbandoned is thrown; the main loop redraws everything).
platform::DeviceAnswer device_error_dialog(const platform::DeviceError& e);

}  // namespace tarnik
