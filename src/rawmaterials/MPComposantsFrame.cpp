// Placeholder until the component frame is built.
#include "rawmaterials/MPComposantsFrame.h"

MPComposantsFrame::MPComposantsFrame(FrmMPHost& host, QWidget* frame) : QWidget(frame), m_host(host) {}
void MPComposantsFrame::AfficherComposants() {}
void MPComposantsFrame::ViderComposants() {}
