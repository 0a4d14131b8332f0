// One libFuzzer program per target; TARNIK_FUZZ_TARGET names the body it runs.
#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tarnik::fuzz::TARNIK_FUZZ_TARGET(data, size);
}
