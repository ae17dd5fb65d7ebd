// Exceptions of the whole program. Every public operation catches what goes wrong inside it and
// re-raises a plain Exception named "TClass.Operation" with RaiseWrapped; the cause stays chained
// (std::nested_exception) so a log can show it, while the visible message is the operation name.
#pragma once
#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::wstring message);
  const std::wstring& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

private:
  std::wstring message_;
  std::string utf8_;
};

// The library's own exception classes; their messages are the system's texts.
class EConvertError : public Exception { using Exception::Exception; };
class EStringReader : public Exception { using Exception::Exception; };
class ECustomTree : public Exception { using Exception::Exception; };
class EXMLTree : public Exception { using Exception::Exception; };
class EIniTree : public Exception { using Exception::Exception; };
class EIniNode : public Exception { using Exception::Exception; };
class EOptions : public Exception { using Exception::Exception; };
class EStreamError : public Exception { using Exception::Exception; };

// Call inside a catch block: raises Exception(classAndOperation) with the caught one nested.
[[noreturn]] void RaiseWrapped(const std::wstring& classAndOperation);

// The tree library's message form: "TClass.Operation:" CR LF detail.
std::wstring TreeErrorText(const std::wstring& className, const std::wstring& operation,
                           const std::wstring& detail);

// The message of any exception: ours as it is, others from what() (UTF-8).
std::wstring ExceptionMessage(const std::exception& e);

// Every message of a chain of nested exceptions, outermost first, one per line (for logs).
std::wstring DescribeExceptionChain(const std::exception& e);
