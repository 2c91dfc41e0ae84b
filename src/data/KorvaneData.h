#pragma once
// The data layer: one shared connection and the procedures around it.
#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/Dialect.h"
#include "data/Identifiers.h"
#include "data/RecordSet.h"
#include "data/SqlRunner.h"
#include "data/StoredPassword.h"
#include "data/Transaction.h"
#include "data/schema/FreshSchema.h"
