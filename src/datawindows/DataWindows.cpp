#include "datawindows/DataWindows.h"

namespace KorvaneData {

bool DataWindows::ShowConnectionChooser() { return KorvaneData::ShowConnectionChooser(); }

void DataWindows::ShowConnectionManager() { ShowConnectionManagerWindow(); }

}  // namespace KorvaneData
