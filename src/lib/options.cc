/*
 * Turns a command line into writes to the caller's variables and calls of its functions. The
 * builders at the end each put one descriptor in front of a list; parseOptions() joins argv into
 * one text, has StrTok split it again and looks each option up in that list. The parse helpers
 * share the one tokenizer, so an argument they take is gone from the main loop. Unknown options
 * and stray words are reported to the handlers and the parse goes on.
 */
#include "lib/options.h"

#include "lib/str_tok.h"

namespace linktrail {

namespace {

// The new descriptor becomes the head and owns the rest, so a nested builder expression gives a
// list in the order it is written.
OptionList make(Option::Form form, Option::Kind kind, OptionList next) {
  auto option = std::make_unique<Option>();
  option->form = form;
  option->kind = kind;
  option->next = std::move(next);
  return option;
}

// The first match wins when a letter is listed twice. The result points into the list and lasts
// only as long as it does.
const Option* findLetter(const Option* list, char letter) {
  for (; list != nullptr; list = list->next.get())
    if (list->form == Option::Form::letter && list->letter == letter) return list;
  return nullptr;
}

const Option* findName(const Option* list, const std::string& name) {
  for (; list != nullptr; list = list->next.get())
    if (list->form == Option::Form::name && list->name == name) return list;
  return nullptr;
}

// `argument` may be null except for a text option, which dereferences it. A repeated text option
// overwrites the earlier value, so the last one counts.
void applyOption(const Option& option, const std::string* argument) {
  switch (option.kind) {
    case Option::Kind::flag:
      *option.flag = true;
      break;
    case Option::Kind::text:
      *option.text = *argument;
      break;
    case Option::Kind::action:
      // Runs in the middle of the parse: it sees the targets set by earlier words, not those of
      // later ones.
      option.action();
      break;
  }
}

// The arguments joined into one text, those with a blank in double quotes, so
// that the tokenizer gives them back as single words.
std::string joinArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.find(' ') != std::string::npos)
      text += '"' + argument + '"';
    else
      text += argument;
    text += ' ';
  }
  return text;
}

// The option `name` of a word "--name"; false when its argument is missing,
// which ends the parse.
bool parseName(const std::string& name, const Option* options, StrTok* words,
               const OptionHandlers& handlers) {
  const Option* option = findName(options, name);
  if (option == nullptr) {
    handlers.unknownName(name);
  } else if (option->kind == Option::Kind::text) {
    std::string argument;
    // The next word is taken whatever it looks like: "--cfg -n" stores "-n" and the flag n is not
    // set.
    if (!words->next(&argument)) {
      handlers.nameWithoutArgument(name);
      return false;
    }
    applyOption(*option, &argument);
  } else {
    applyOption(*option, nullptr);
  }
  return true;
}

// The letters of a word "-letters"; false as for parseName().
bool parseLetters(const std::string& word, const Option* options, StrTok* words,
                  const OptionHandlers& handlers) {
  // Starts past the dash. With n a flag and c a text option, "-nc file" sets n, then c as the last
  // letter takes "file"; "-cn file" reports c, still sets n, and leaves "file" to notAnOption.
  for (std::size_t i = 1; i < word.size(); ++i) {
    const Option* option = findLetter(options, word[i]);
    if (option == nullptr) {
      handlers.unknownLetter(word[i]);
    } else if (option->kind != Option::Kind::text) {
      applyOption(*option, nullptr);
    } else if (i + 1 < word.size()) {
      // An argument is never taken from the rest of the same word.
      handlers.letterWithoutArgument(word[i]);
    } else {
      std::string argument;
      if (!words->next(&argument)) {
        handlers.letterWithoutArgument(word[i]);
        return false;
      }
      applyOption(*option, &argument);
    }
  }
  return true;
}

}  // namespace

OptionList letterFlag(char letter, bool* target, OptionList next) {
  auto option = make(Option::Form::letter, Option::Kind::flag, std::move(next));
  option->letter = letter;
  option->flag = target;
  return option;
}

OptionList letterText(char letter, std::optional<std::string>* target, OptionList next) {
  auto option = make(Option::Form::letter, Option::Kind::text, std::move(next));
  option->letter = letter;
  option->text = target;
  // Cleared while the list is built, so a target still empty after the parse means the option was
  // not given. Flags get no such reset: the caller sets their starting value.
  target->reset();
  return option;
}

OptionList letterAction(char letter, std::function<void()> action, OptionList next) {
  auto option = make(Option::Form::letter, Option::Kind::action, std::move(next));
  option->letter = letter;
  option->action = std::move(action);
  return option;
}

OptionList nameFlag(const char* name, bool* target, OptionList next) {
  auto option = make(Option::Form::name, Option::Kind::flag, std::move(next));
  // Given without dashes, since parseOptions() cuts off the first two characters: "--cfg" looks up
  // "cfg".
  option->name = name;
  option->flag = target;
  return option;
}

OptionList nameText(const char* name, std::optional<std::string>* target, OptionList next) {
  auto option = make(Option::Form::name, Option::Kind::text, std::move(next));
  option->name = name;
  option->text = target;
  target->reset();
  return option;
}

OptionList nameAction(const char* name, std::function<void()> action, OptionList next) {
  auto option = make(Option::Form::name, Option::Kind::action, std::move(next));
  option->name = name;
  option->action = std::move(action);
  return option;
}

void parseOptions(int argc, const char* const* argv, OptionList options,
                  const OptionHandlers& handlers) {
  StrTok words(joinArguments(argc, argv));
  std::string word;
  auto isDash = [](char c) { return c == '-' || c == '/'; };
  while (words.next(&word)) {
    if (word.empty() || !isDash(word[0])) {
      handlers.notAnOption(word);
      continue;
    }
    // Either dash character counts in both places, so "//cfg" is a name too. A lone "-" goes to
    // parseLetters(), whose loop then has nothing to do.
    const bool goOn = word.size() >= 2 && isDash(word[1])
                          ? parseName(word.substr(2), options.get(), &words, handlers)
                          : parseLetters(word, options.get(), &words, handlers);
    // What earlier words set or ran stays in effect.
    if (!goOn) return;
  }
}

}  // namespace linktrail
