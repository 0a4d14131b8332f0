// The list browser of reference sets V and W: their stations one per line in input order,
// call-sign order or code order, paged with the cursor and Roll keys.
#pragma once

namespace tarnik {

struct ReferenceData;

// Browses set V or W (REFERENCE_SLOT_V / REFERENCE_SLOT_W) of the reference data given. The
// sets are released (keeping the E keys) while the browser is open and opened again when it
// is left. A table or index that does not open is FatalError 5; order arrays that cannot be
// had, 6.
void reference_browser(ReferenceData& data, int slot);

// Forgets the remembered positions (tests).
void reference_browser_reset();

}  // namespace tarnik
