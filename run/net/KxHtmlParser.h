// A rule-based text scanner: each rule names a key, a start tag and an end
// tag and says which text around a match to take; every match of every rule
// raises an event, in the order of the matches in the text. Tags are found
// without regard to ASCII letter case. Analysing never raises, whatever the
// text; only rule texts whose numbers do not read do (EConvertError).
//
// Rule text (Parser): five lines a rule: key, start tag, end tag, an integer
// kept as MustBe, and the selection mode: 0 the text between the tags, 1
// everything before the match, 2 everything from behind the start tag to the
// end, 3 from the match up to the next line feed. A start tag longer than
// two characters that ends with ">" ("<td>") also finds the tag carrying
// attributes ("<td class=x>"); the text then starts behind the tag's ">".
#pragma once

#include <memory>

#include "Classes.h"
#include "KxComponent.h"

namespace kx {

class TKxParserInfo : public TObject {
  VCL_DECLARE_CLASS(TKxParserInfo, TObject)
 public:
  TKxParserInfo() = default;
  String StartTag;
  String EndTag;
  Integer MustBe = 0;
  Integer TakeText = 0;
};

struct TTagInfo {
  Integer BeginPos = 0;
  Integer EndPos = 0;
  Integer TextBeginPos = 0;
  Integer TextEndPos = 0;
  Integer ConditionIndex = 0;
};

// Owns copies of the records it holds.
class TTagInfoList : public TList {
  VCL_DECLARE_CLASS(TTagInfoList, TList)
 public:
  TTagInfoList() = default;
  ~TTagInfoList() override;
  TTagInfo* AddValue(const TTagInfo& Value);
  TTagInfo* Item(Integer Index) const { return static_cast<TTagInfo*>(Get(Index)); }
  void Clear() override;
};

using TKxKeyFoundEvent =
    TEvent<void(TObject* Sender, const String& Key, const String& Results, const String& OriginalLine)>;
using TKxKeyFoundExEvent = TEvent<void(TObject* Sender, const String& Key, const String& Results,
                                       const String& OriginalLine, const TTagInfo& TagInfo, TStrings* Attributes)>;

class TKxHTMLParser : public TKxComponent {
  VCL_DECLARE_CLASS(TKxHTMLParser, TKxComponent)
 public:
  explicit TKxHTMLParser(TComponent* AOwner);
  ~TKxHTMLParser() override;

  void AnalyseString(const String& Text);
  void AnalyseFile();
  Integer AddCondition(const String& Keyword, const String& StartTag, const String& EndTag, Integer TextSelection);
  void RemoveCondition(Integer Index);
  void ClearConditions();
  Integer GetConditionsCount() const { return FKeys->Count(); }
  void GetCondition(Integer Index, String& Keyword, String& StartTag, String& EndTag) const;
  void GetCondition(Integer Index, String& Keyword, String& StartTag, String& EndTag, Integer& TextSelection) const;
  // Takes the list; the component frees the list it holds.
  void SetTagList(TTagInfoList* List);
  TTagInfoList* TagList() const { return FTagList; }

  const String& GetFileName() const { return FFileName; }
  void SetFileName(const String& Value);
  TStrings* GetParser() const { return FContent.get(); }
  void SetParser(TStrings* Value);

  // The blank-separated attributes of a tag text (its name left out).
  static void ExtractAttributes(const String& Text, TStrings* Attributes);

  TKxKeyFoundEvent OnKeyFound;
  TKxKeyFoundExEvent OnKeyFoundEx;

 protected:
  void Loaded() override;

 private:
  void ClearRules();
  std::unique_ptr<TStringList> FContent;
  std::unique_ptr<TStringList> FKeys;  // objects: owned TKxParserInfo
  String FFileName;
  TTagInfoList* FTagList;
  // Lets a running analysis see that a handler freed the component or
  // replaced what the analysis walks (a new analysis, the match list, rules).
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  unsigned FRun = 0;
};

}  // namespace kx
