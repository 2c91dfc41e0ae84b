#include "data/KorvaneData.h"
