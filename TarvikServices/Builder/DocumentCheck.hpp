#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <string>
#include <vector>

struct TarvikAppDocument;

#define TARVIK_ENUMERATE_DOCUMENT_PROBLEM_KIND(X)                                                                      \
    X(deadButton)                                                                                                      \
    X(linkToNothing)                                                                                                   \
    X(listOfNothing)                                                                                                   \
    X(collectionNobodyCanFillIn) X(unwrittenState) X(unknownField) X(unreachableScreen) X(fieldWithoutARecord)
#define TARVIK_ENUMERATE_DOCUMENT_PROBLEM_SEVERITY(X) X(broken) X(suspicious)

// One place where a generated app would misbehave.
struct TarvikDocumentProblem {
    enum class Kind { TARVIK_ENUMERATE_DOCUMENT_PROBLEM_KIND(TARVIK_ENUM_CASE) };
    enum class Severity { TARVIK_ENUMERATE_DOCUMENT_PROBLEM_SEVERITY(TARVIK_ENUM_CASE) };

    Kind kind;
    std::string where_;
    std::string detail;
    Severity severity;

    // The kind's name, a colon and the place; the same fault met twice shares it.
    std::string id() const;
    friend bool operator==(const TarvikDocumentProblem&, const TarvikDocumentProblem&) = default;
};

TARVIK_ENUM_NAMES(TarvikDocumentProblem::Kind, TARVIK_ENUMERATE_DOCUMENT_PROBLEM_KIND)
TARVIK_ENUM_NAMES(TarvikDocumentProblem::Severity, TARVIK_ENUMERATE_DOCUMENT_PROBLEM_SEVERITY)

// Reads a model-written app document for dead controls, links and lists to nothing, collections
// nothing fills, state nothing writes, undeclared fields, unreachable screens and row fields shown
// outside a row. It changes nothing and never fails.
namespace TarvikDocumentCheck {

// Every problem, sorted by id; empty when the document passed.
std::vector<TarvikDocumentProblem> run(const TarvikAppDocument& document);
// The places of the dead buttons, each a screen id, " · " and the control's label.
std::vector<std::string> deadControlLabels(const TarvikAppDocument& document);

} // namespace TarvikDocumentCheck
