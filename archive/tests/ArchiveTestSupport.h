// The test bench's pages for the archive tests: the small site that make_site.py puts under
// the document root, and pages the scripted server makes from a query.
#pragma once
#include <string>

// http://127.0.0.1:<nginx>/archive-site/<path>
std::wstring SiteUrl(const std::string& path);
// http://127.0.0.1:<scripted server>
std::string ScriptedBase();
// A URL the scripted server answers with one header line and `body`.
std::wstring ScriptedResponse(const std::string& headerLine, const std::string& body);
// A page the scripted server answers with: `html` as a text/html body.
std::wstring ScriptedPage(const std::string& html);
// The bytes nginx serves for archive-site/<path>.
std::string Served(const std::string& path);
