#pragma once
// The data layer: one shared connection and the procedures around it.
