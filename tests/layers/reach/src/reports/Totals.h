#pragma once
#include "shell/Panel.h"
