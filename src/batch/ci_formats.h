// The reports of a batch in the formats that CI systems read: SARIF 2.1.0,
// JUnit XML and GitHub workflow annotations.
#pragma once

#include <string>
#include <vector>

#include "batch/job.h"

namespace yarshift::batch {

// One SARIF 2.1.0 log: one run of the tool, a rule for every message kind
// that the reports hold, one result per diagnostic with its rule id, level,
// text and location (the script, and its line when it has one).
std::string SarifLog(const std::vector<ScriptReport>& reports, const std::string& version);

// One JUnit XML document: a test case per script; a script that needs
// checking fails with its diagnostics, one that failed is an error, one
// kept is skipped.
std::string JunitDocument(const std::vector<ScriptReport>& reports, double seconds);

// The GitHub workflow annotation lines of one script: one per diagnostic
// ("::error file=a.yar,line=14,title=YS201::text"), and a warning for a
// script that holds markers but no diagnostic.
std::string GithubAnnotations(const ScriptReport& report);

}  // namespace yarshift::batch
