// Placeholder until the value frame is built.
#include "rawmaterials/MPValeursFrame.h"

MPValeursFrame::MPValeursFrame(FrmMPHost& host, QWidget* frame) : QWidget(frame), m_host(host) {}
void MPValeursFrame::AfficherValeurs() {}
void MPValeursFrame::ViderValeurs() {}
void MPValeursFrame::SetMasquerVides(bool) {}
