// The ADIF readers (ADI and ADX) over any bytes, and their records into QSOs.
#include "targets/fuzz_targets.h"

#include "exchange/adif_files.h"
#include "platform/fault_vfs.h"

#include <vector>

namespace tarnik::fuzz {

int adif(const std::uint8_t* data, std::size_t size) {
    platform::FaultVfs v;
    platform::ScopedVfs scoped(v);
    v.put("/f/IN.ADI", std::vector<std::uint8_t>(data, data + size));
    for (adif::Format format : {adif::Format::Adi, adif::Format::Adx}) {
        int err = 0;
        auto reader = adif::open_reader("/f/IN.ADI", format, err);
        if (!reader) return 0;
        adif::Record r;
        for (int i = 0; i < 100000 && reader->next(r); ++i) {}
    }
    return 0;
}

}  // namespace tarnik::fuzz
