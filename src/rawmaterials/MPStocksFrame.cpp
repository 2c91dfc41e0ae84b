// Placeholder until the stock frame is built.
#include "rawmaterials/MPStocksFrame.h"

MPStocksFrame::MPStocksFrame(FrmMPHost& host, QWidget* frame) : QWidget(frame), m_host(host) {}
void MPStocksFrame::AfficherStocks(const QVariant&) {}
void MPStocksFrame::ViderStocks() {}
void MPStocksFrame::ChargerCellules() {}
void MPStocksFrame::SetPyxoldeVisible(bool) {}
