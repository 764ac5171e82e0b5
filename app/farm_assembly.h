// The farm's assembling step: the units' pictures in a job folder made into the pictures asked
// for, all of them or none.
#pragma once

#include <optional>
#include <string>

#include "app/farm_plan.h"

// Assembles `job` from the units' pictures in `folder`: a still's bands, each band's rows taken
// from its own picture, into one PNG at the still's path; a turntable's frames moved (or
// copied) to theirs. None when every picture is written, else the error line, which names each
// missing or damaged unit; then nothing is left at the pictures' paths.
std::optional<std::string> assembleFarmJob(const std::string& folder, const FarmJob& job);

// The whole step as the jobs run it: the job folder's description read, then assembled; the
// error line (or none).
std::optional<std::string> assembleFarmFolder(const std::string& folder);
