#include "datawindows/DataWindows.h"

namespace DataWindows {

bool DataWindowsService::ShowConnectionChooser() { return DataWindows::ShowConnectionChooser(); }

void DataWindowsService::ShowConnectionManager() { ShowConnectionManagerWindow(); }

}  // namespace DataWindows
