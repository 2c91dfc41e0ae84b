#pragma once
// A shell header that brings a widget with it.
#include <QWidget>
