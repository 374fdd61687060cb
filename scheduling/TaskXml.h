#pragma once
// A task definition in the Task Scheduler XML form and back.

#include "scheduling/TaskDefinition.h"

#include <string>

namespace tx {

std::string DefinitionToXml(const TTaskDefinition& definition);

// kSchedOk, or kSchedMalformedXml (detail: where and why) for text that is not
// well-formed XML or not a task definition; definition is then unchanged.
HResult XmlToDefinition(const std::string& xml, TTaskDefinition& definition, std::string& detail);

} // namespace tx
