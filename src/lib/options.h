// A small command-line parser. The caller describes its options as a linked
// list of descriptors, written as one nested expression of builder calls, and
// gives a handler for each error event. Every option may be written as a
// letter ("-c", grouped as "-nl") or a long name ("--cfg"); "/" may stand for
// "-". An option's argument is always the next word.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace linktrail {

struct Option {
  enum class Form { letter, name };
  enum class Kind { flag, text, action };

  Form form = Form::letter;
  char letter = 0;
  std::string name;
  Kind kind = Kind::flag;
  bool* flag = nullptr;
  std::optional<std::string>* text = nullptr;
  std::function<void()> action;
  std::unique_ptr<Option> next;
};

using OptionList = std::unique_ptr<Option>;

OptionList letterFlag(char letter, bool* target, OptionList next = nullptr);
OptionList letterText(char letter, std::optional<std::string>* target, OptionList next = nullptr);
OptionList letterAction(char letter, std::function<void()> action, OptionList next = nullptr);
OptionList nameFlag(const char* name, bool* target, OptionList next = nullptr);
OptionList nameText(const char* name, std::optional<std::string>* target,
                    OptionList next = nullptr);
OptionList nameAction(const char* name, std::function<void()> action, OptionList next = nullptr);

struct OptionHandlers {
  std::function<void(char)> unknownLetter;
  std::function<void(const std::string&)> unknownName;
  std::function<void(char)> letterWithoutArgument;
  std::function<void(const std::string&)> nameWithoutArgument;
  std::function<void(const std::string&)> notAnOption;
};

// Parses argv[1..argc-1]; releases the option list before it returns.
void parseOptions(int argc, const char* const* argv, OptionList options,
                  const OptionHandlers& handlers);

}  // namespace linktrail
