#include "datawindows/DataWindows.h"

namespace DataWindows {

bool DataWindows::ShowConnectionChooser() { return DataWindows::ShowConnectionChooser(); }

void DataWindows::ShowConnectionManager() { ShowConnectionManagerWindow(); }

}  // namespace DataWindows
