#pragma once
// The engine's results and pieces under the names the tool's writers use.

#include "engine/base_run.h"
#include "engine/engine.h"
#include "engine/functions.h"
#include "engine/throughput.h"

namespace hashdemo::cli {

using engine::analyse;
using engine::chooseFunctions;
using engine::compareWithIdealHash;
using engine::expectedSharedValues;
using engine::FileSummary;
using engine::FunctionChoice;
using engine::FunctionResults;
using engine::HashLists;
using engine::hashWords;
using engine::measureThroughput;
using engine::PhaseProgress;
using engine::runHashTests;
using engine::runTimingTest;
using engine::summarise;
using engine::wordViews;

} // namespace hashdemo::cli
