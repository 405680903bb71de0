/*
 * Turns effect source text into a Source in one pass, then checks that the stages named by passes
 * exist. The lexer hands out one token at a time, keeping GLSL blocks as raw text with their
 * starting line, and the parser holds a single token of lookahead and picks a branch from it.
 * State and sampler words are turned into numeric codes through name tables while parsing, so the
 * result holds codes instead of words. Parsing stops at the first error, and Parse then empties
 * the Source so that a caller does not see a half-filled one.
 */
#include "gfx/effect_source.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace gfx::effect_source {
namespace {

enum class TokenKind { End, Word, Number, Symbol, Glsl };

// Text is the spelling as written for words and numbers, one character for symbols, the code
// between the delimiters for GLSL, and empty at the end of input. Line is where the token starts,
// which matters for a GLSL token that spans several lines.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    int line = 1;
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold for non-ASCII bytes.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Walks the text once from front to back. Words and numbers are not interpreted here: whether one
// is a keyword, a state or a value depends on where the parser meets it.
class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // False on an unterminated comment or GLSL block, or a stray character.
    bool Next(Token* token, std::string* error) {
        SkipSpace();
        // Read after the blanks are skipped, so the token gets the line it starts on instead of
        // the line where the previous token ended.
        token->line = line_;
        token->text.clear();
        // This test has to come before the end-of-text test. An unterminated comment moves the
        // position to the end, so in the other order it would pass for a normal end of input.
        if (!error_.empty()) {
            *error = error_;
            return false;
        }
        if (pos_ >= text_.size()) {
            token->kind = TokenKind::End;
            return true;
        }
        const char c = text_[pos_];
        // A '%' without a '{' after it matches no branch and ends up as an unexpected character.
        if (c == '%' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '{') {
            const size_t start = pos_ + 2;
            // The first "%}" closes the block wherever it stands, even within a GLSL comment,
            // because the contents are not tokenized.
            const size_t end = text_.find("%}", start);
            if (end == std::string_view::npos) {
                *error = "line " + std::to_string(line_) + ": GLSL block without its closing %}";
                return false;
            }
            token->kind = TokenKind::Glsl;
            token->text = std::string(text_.substr(start, end - start));
            for (char k : token->text) {
                line_ += k == '\n';
            }
            pos_ = end + 2;
            return true;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = pos_;
            while (end < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_')) {
                ++end;
            }
            token->kind = TokenKind::Word;
            token->text = std::string(text_.substr(pos_, end - pos_));
            pos_ = end;
            return true;
        }
        // Letters directly after the digits join the token, so "15abc" is one Number and is
        // refused later as a value instead of splitting into two tokens. Signs and decimal points
        // are not part of a number: "1.5" gives "1" and then an unexpected character.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = pos_;
            while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end]))) {
                ++end;
            }
            token->kind = TokenKind::Number;
            token->text = std::string(text_.substr(pos_, end - pos_));
            pos_ = end;
            return true;
        }
        if (c == '{' || c == '}' || c == ';' || c == '=') {
            token->kind = TokenKind::Symbol;
            token->text = std::string(1, c);
            ++pos_;
            return true;
        }
        *error = "line " + std::to_string(line_) + ": unexpected character";
        return false;
    }

  private:
    // Skips blanks and both comment styles in any mixture. It returns nothing, so a failure is
    // left in error_ for Next to report.
    void SkipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                // Stops at the newline without consuming it, so that the first branch of the loop
                // counts the line.
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (text_.substr(pos_, 2) == "/*") {
                const size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) {
                    // The line counter has not moved yet, so the message names the line where the
                    // comment opens.
                    error_ = "line " + std::to_string(line_) + ": comment without its end";
                    pos_ = text_.size();
                    return;
                }
                for (size_t i = pos_; i < end; ++i) {
                    line_ += text_[i] == '\n';
                }
                pos_ = end + 2;
            } else {
                return;
            }
        }
    }

    // A view, not a copy: the text must outlive the lexer. Token text is copied out of it.
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
};

struct Named {
    const char* name;
    Dword value;
};

// Only the word is lowered, so the names in a table must be written in lower case or they can't
// match. No value means that the word is not in the table.
std::optional<Dword> Lookup(const Named* table, size_t count, const std::string& word) {
    const std::string lower = Lower(word);
    for (size_t i = 0; i < count; ++i) {
        if (lower == table[i].name) {
            return table[i].value;
        }
    }
    return std::nullopt;
}

// Takes the entry count from the array type, so adding a row to a table needs no other change.
template <size_t N>
std::optional<Dword> Lookup(const Named (&table)[N], const std::string& word) {
    return Lookup(table, N, word);
}

// Digits are matched by spelling, not by value: "1" is found but "01" is not.
const Named kBools[] = {{"true", 1}, {"false", 0}, {"1", 1}, {"0", 0}};
const Named kCompare[] = {{"never", CMP_NEVER},
                          {"less", CMP_LESS},
                          {"equal", CMP_EQUAL},
                          {"lessequal", CMP_LESSEQUAL},
                          {"greater", CMP_GREATER},
                          {"notequal", CMP_NOTEQUAL},
                          {"greaterequal", CMP_GREATEREQUAL},
                          {"always", CMP_ALWAYS}};
const Named kBlend[] = {{"zero", BLEND_ZERO},
                        {"one", BLEND_ONE},
                        {"srccolor", BLEND_SRCCOLOR},
                        {"invsrccolor", BLEND_INVSRCCOLOR},
                        {"srcalpha", BLEND_SRCALPHA},
                        {"invsrcalpha", BLEND_INVSRCALPHA},
                        {"destalpha", BLEND_DESTALPHA},
                        {"invdestalpha", BLEND_INVDESTALPHA},
                        {"destcolor", BLEND_DESTCOLOR},
                        {"invdestcolor", BLEND_INVDESTCOLOR},
                        {"srcalphasat", BLEND_SRCALPHASAT}};
const Named kBlendOp[] = {{"add", BLENDOP_ADD},
                          {"subtract", BLENDOP_SUBTRACT},
                          {"revsubtract", BLENDOP_REVSUBTRACT},
                          {"min", BLENDOP_MIN},
                          {"max", BLENDOP_MAX}};
const Named kCull[] = {{"none", CULL_NONE}, {"cw", CULL_CW}, {"ccw", CULL_CCW}};
const Named kFilter[] = {{"none", TEXF_NONE}, {"point", TEXF_POINT}, {"linear", TEXF_LINEAR}};
const Named kAddress[] = {
    {"wrap", TADDRESS_WRAP}, {"mirror", TADDRESS_MIRROR}, {"clamp", TADDRESS_CLAMP}};

// Selects how a state's value is read: through one of the name tables, or as a decimal number for
// Mask.
enum class ValueKind { Bool, Compare, Blend, BlendOp, Cull, Mask };

struct StateName {
    const char* name;
    RenderState state;
    ValueKind kind;
};

// The render states a pass may set. A new state needs a row here with a lower-case name, plus a
// new ValueKind only if no existing one reads its values.
const StateName kStates[] = {
    {"zenable", RS_ZENABLE, ValueKind::Bool},
    {"zwriteenable", RS_ZWRITEENABLE, ValueKind::Bool},
    {"zfunc", RS_ZFUNC, ValueKind::Compare},
    {"alphablendenable", RS_ALPHABLENDENABLE, ValueKind::Bool},
    {"srcblend", RS_SRCBLEND, ValueKind::Blend},
    {"destblend", RS_DESTBLEND, ValueKind::Blend},
    {"blendop", RS_BLENDOP, ValueKind::BlendOp},
    {"separatealphablendenable", RS_SEPARATEALPHABLENDENABLE, ValueKind::Bool},
    {"srcblendalpha", RS_SRCBLENDALPHA, ValueKind::Blend},
    {"destblendalpha", RS_DESTBLENDALPHA, ValueKind::Blend},
    {"blendopalpha", RS_BLENDOPALPHA, ValueKind::BlendOp},
    {"cullmode", RS_CULLMODE, ValueKind::Cull},
    {"colorwriteenable", RS_COLORWRITEENABLE, ValueKind::Mask},
};

std::optional<Dword> StateValueOf(ValueKind kind, const std::string& word) {
    switch (kind) {
        case ValueKind::Bool:
            return Lookup(kBools, word);
        case ValueKind::Compare:
            return Lookup(kCompare, word);
        case ValueKind::Blend:
            return Lookup(kBlend, word);
        case ValueKind::BlendOp:
            return Lookup(kBlendOp, word);
        case ValueKind::Cull:
            return Lookup(kCull, word);
        case ValueKind::Mask: {
            char* end = nullptr;
            // Base 10 makes "0x7" stop at the 'x' and fail the end test, as a word such as "red"
            // does at its first letter. A number too large for the type comes back as the maximum
            // and fails the range test, so 0 to 15 is what gets through.
            const unsigned long value = std::strtoul(word.c_str(), &end, 10);
            if (word.empty() || *end != '\0' || value > 15) {
                return std::nullopt;
            }
            return static_cast<Dword>(value);
        }
    }
    return std::nullopt;
}

// Compared without regard to case, so "Pass" can't be used as a name either. The list has to match
// the words that Item and the technique loop react to; state and sampler names are not in it and
// stay usable as names.
bool IsKeyword(const std::string& word) {
    static const char* const keywords[] = {"texture2d", "texturecube", "matrix",    "glsl",
                                           "vertex",    "fragment",    "technique", "pass"};
    const std::string lower = Lower(word);
    for (const char* keyword : keywords) {
        if (lower == keyword) {
            return true;
        }
    }
    return false;
}

// Recursive descent over one token. On entry to a parsing method token_ is the first token not yet
// consumed, and on success it is the one after the construct. Each method returns false on failure
// and callers must return at once.
class Parser {
  public:
    Parser(std::string_view text, Source* source) : lexer_(text), source_(source) {}

    // The first Advance loads the lookahead that everything else relies on. Text without any
    // declaration succeeds and leaves the Source empty.
    bool Run(std::string* error) {
        if (!Advance()) {
            return Fail(error);
        }
        while (token_.kind != TokenKind::End) {
            if (!Item()) {
                return Fail(error);
            }
        }
        if (!Check()) {
            return Fail(error);
        }
        return true;
    }

  private:
    bool Fail(std::string* error) {
        // A caller may pass null when it doesn't want the message.
        if (error) {
            *error = error_;
        }
        return false;
    }

    // Returns false in every case, so a caller can report and leave in one statement. A message
    // that is already there is kept.
    bool Error(const std::string& message) {
        if (error_.empty()) {
            error_ = "line " + std::to_string(token_.line) + ": " + message;
        }
        return false;
    }

    bool Advance() {
        std::string lexError;
        if (!lexer_.Next(&token_, &lexError)) {
            // Lexer messages already carry their line, so they are stored without going through
            // Error. After a failure token_ keeps its previous kind and must not be examined.
            error_ = lexError;
            return false;
        }
        return true;
    }

    bool IsSymbol(const char* symbol) const {
        return token_.kind == TokenKind::Symbol && token_.text == symbol;
    }

    // Consuming the symbol also reads the token behind it, so a lexical error that follows a
    // correct ';' or '}' surfaces here.
    bool Expect(const char* symbol) {
        if (!IsSymbol(symbol)) {
            return Error(std::string("expected '") + symbol + "'");
        }
        return Advance();
    }

    bool Name(std::string* name, const char* what) {
        if (token_.kind != TokenKind::Word || IsKeyword(token_.text)) {
            return Error(std::string("expected a ") + what + " name");
        }
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. It is case-sensitive, unlike the keyword test above.
        if (token_.text.rfind("gfx_", 0) == 0) {
            return Error("names starting with gfx_ are reserved");
        }
        *name = token_.text;
        return Advance();
    }

    // Keywords are let through here: "vertex = glsl" parses, and fails later in Check because no
    // stage can bear that name.
    bool Value(std::string* value) {
        if (token_.kind != TokenKind::Word && token_.kind != TokenKind::Number) {
            return Error("expected a value");
        }
        *value = token_.text;
        return Advance();
    }

    bool Glsl(GlslBlock* block) {
        if (token_.kind != TokenKind::Glsl) {
            return Error("expected a GLSL block %{ ... %}");
        }
        // Sets only the line and the code, so the stage name and kind that Item filled in
        // beforehand survive.
        block->line = token_.line;
        block->code = token_.text;
        return Advance();
    }

    // Parameters, stages and techniques share one case-sensitive set of names, so a vertex and a
    // fragment stage can't have the same name. Pass names are outside it and are compared only
    // within their technique.
    bool Unique(const std::string& name) {
        for (const auto& p : source_->parameters) {
            if (p.name == name)
                return Error("'" + name + "' is declared twice");
        }
        for (const auto& s : source_->stages) {
            if (s.name == name)
                return Error("'" + name + "' is declared twice");
        }
        for (const auto& t : source_->techniques) {
            if (t.name == name)
                return Error("'" + name + "' is declared twice");
        }
        return true;
    }

    // Consumes the keyword first and then dispatches on its lower-case copy, so each branch starts
    // at the token behind it. Entries may be added to the Source before the whole declaration is
    // accepted, which is fine because Parse discards the Source on failure.
    bool Item() {
        if (token_.kind != TokenKind::Word) {
            return Error("expected a declaration");
        }
        const std::string keyword = Lower(token_.text);
        if (!Advance())
            return false;
        if (keyword == "texture2d" || keyword == "texturecube") {
            Parameter parameter;
            parameter.type =
                keyword == "texture2d" ? ParameterType::Texture2D : ParameterType::TextureCube;
            if (!Name(&parameter.name, "parameter") || !Unique(parameter.name))
                return false;
            if (IsSymbol("{") && !SamplerBlock(&parameter))
                return false;
            // The semicolon is optional after a texture, with or without a sampler block, while a
            // matrix requires one.
            if (IsSymbol(";") && !Advance())
                return false;
            source_->parameters.push_back(parameter);
            return true;
        }
        if (keyword == "matrix") {
            Parameter parameter;
            parameter.type = ParameterType::Matrix;
            if (!Name(&parameter.name, "parameter") || !Unique(parameter.name))
                return false;
            source_->parameters.push_back(parameter);
            return Expect(";");
        }
        if (keyword == "glsl") {
            GlslBlock block;
            if (!Glsl(&block))
                return false;
            source_->shared.push_back(block);
            return true;
        }
        if (keyword == "vertex" || keyword == "fragment") {
            GlslBlock block;
            block.vertex = keyword == "vertex";
            if (!Name(&block.name, "stage") || !Unique(block.name) || !Glsl(&block))
                return false;
            source_->stages.push_back(block);
            return true;
        }
        if (keyword == "technique") {
            Technique technique;
            if (!Name(&technique.name, "technique") || !Unique(technique.name) || !Expect("{")) {
                return false;
            }
            while (!IsSymbol("}")) {
                // Input that ends inside the braces also lands here, since the End token is not a
                // Word. That is what keeps the loop from running forever on an unclosed technique.
                if (token_.kind != TokenKind::Word || Lower(token_.text) != "pass") {
                    return Error("expected 'pass' or '}'");
                }
                if (!Advance())
                    return false;
                Pass pass;
                if (!PassBody(&pass))
                    return false;
                for (const auto& other : technique.passes) {
                    if (other.name == pass.name) {
                        return Error("pass '" + pass.name + "' is declared twice");
                    }
                }
                technique.passes.push_back(pass);
            }
            if (technique.passes.empty()) {
                return Error("technique '" + technique.name + "' has no pass");
            }
            source_->techniques.push_back(technique);
            return Advance();
        }
        return Error("unknown declaration '" + keyword + "'");
    }

    // Reads "key = value;" entries up to the closing brace. Entries apply in order and later ones
    // overwrite: "filter = linear; minfilter = point;" gives point for minification and linear for
    // magnification, while the reverse order gives linear for both.
    bool SamplerBlock(Parameter* parameter) {
        if (!Expect("{"))
            return false;
        while (!IsSymbol("}")) {
            if (token_.kind != TokenKind::Word) {
                return Error("expected a sampler state");
            }
            const std::string key = Lower(token_.text);
            std::string value;
            if (!Advance() || !Expect("=") || !Value(&value) || !Expect(";"))
                return false;
            // Records the value and marks it as named, because a stored 0 alone could not be told
            // from a state the declaration leaves out. The state code indexes both arrays, so it
            // must be below kSamplerStates.
            auto set = [parameter](SamplerState state, Dword v) {
                parameter->sampler[state] = v;
                parameter->samplerSet[state] = true;
            };
            if (key == "filter" || key == "minfilter" || key == "magfilter" || key == "mipfilter") {
                const auto v = Lookup(kFilter, value);
                // The combined key refuses "none", although the table contains it for the separate
                // keys.
                if (!v || (key == "filter" && *v == TEXF_NONE)) {
                    return Error("unknown filter '" + value + "'");
                }
                // "filter" covers minification and magnification only. After "filter = linear" the
                // mip filter is still unmarked and needs its own "mipfilter" entry.
                if (key == "filter" || key == "minfilter")
                    set(SAMP_MINFILTER, *v);
                if (key == "filter" || key == "magfilter")
                    set(SAMP_MAGFILTER, *v);
                if (key == "mipfilter")
                    set(SAMP_MIPFILTER, *v);
            } else if (key == "address" || key == "addressu" || key == "addressv" ||
                       key == "addressw") {
                const auto v = Lookup(kAddress, value);
                if (!v) {
                    return Error("unknown address mode '" + value + "'");
                }
                // "address" sets all three axes, and the suffixed keys set one each.
                if (key == "address" || key == "addressu")
                    set(SAMP_ADDRESSU, *v);
                if (key == "address" || key == "addressv")
                    set(SAMP_ADDRESSV, *v);
                if (key == "address" || key == "addressw")
                    set(SAMP_ADDRESSW, *v);
            } else {
                return Error("unknown sampler state '" + key + "'");
            }
        }
        return Advance();
    }

    // Stage names and render states are mixed freely in the body. The stage names are stored
    // unresolved, because the stage may be declared further down in the source.
    bool PassBody(Pass* pass) {
        if (!Name(&pass->name, "pass") || !Expect("{"))
            return false;
        while (!IsSymbol("}")) {
            if (token_.kind != TokenKind::Word) {
                return Error("expected a render state");
            }
            const std::string key = Lower(token_.text);
            std::string value;
            if (!Advance() || !Expect("=") || !Value(&value) || !Expect(";"))
                return false;
            if (key == "vertex" || key == "fragment") {
                std::string& slot = key == "vertex" ? pass->vertex : pass->fragment;
                // An empty slot means not named yet, which works because Value can't yield an
                // empty string. Repeating a stage is an error, whereas repeating a render state is
                // allowed.
                if (!slot.empty()) {
                    return Error("pass '" + pass->name + "' names its " + key + " stage twice");
                }
                slot = value;
                continue;
            }
            const StateName* found = nullptr;
            for (const StateName& s : kStates) {
                if (key == s.name)
                    found = &s;
            }
            if (found == nullptr) {
                return Error("unknown render state '" + key + "'");
            }
            const auto v = StateValueOf(found->kind, value);
            if (!v) {
                return Error("bad value '" + value + "' for " + key);
            }
            bool replaced = false;
            // A repeated state keeps its first position and takes the last value, so a pass holds
            // one entry per state. For example "zenable = true; cullmode = cw; zenable = false;"
            // yields zenable 0 followed by cullmode.
            for (auto& existing : pass->states) {
                if (existing.state == found->state) {
                    existing.value = *v;
                    replaced = true;
                }
            }
            if (!replaced) {
                pass->states.push_back({found->state, *v});
            }
        }
        if (pass->vertex.empty() || pass->fragment.empty()) {
            return Error("pass '" + pass->name + "' needs a vertex and a fragment stage");
        }
        return Advance();
    }

    // Names a pass uses must be stages of the right kind.
    bool Check() {
        // Runs once the whole text is read, so declaration order does not matter. The messages
        // name the technique and pass and are stored directly, because Error would add the line of
        // the end of the input.
        for (const auto& technique : source_->techniques) {
            for (const auto& pass : technique.passes) {
                if (!source_->FindStage(pass.vertex, true)) {
                    error_ = "technique " + technique.name + ", pass " + pass.name +
                             ": no vertex stage '" + pass.vertex + "'";
                    return false;
                }
                if (!source_->FindStage(pass.fragment, false)) {
                    error_ = "technique " + technique.name + ", pass " + pass.name +
                             ": no fragment stage '" + pass.fragment + "'";
                    return false;
                }
            }
        }
        return true;
    }

    Lexer lexer_;
    // Not owned; it is filled in place while parsing and must outlive the parser.
    Source* source_;
    Token token_;
    std::string error_;
};

}  // namespace

// The kind has to match as well as the name, so a fragment stage named in a vertex slot counts as
// not found. The pointer leads into the stages vector and becomes invalid when that vector grows
// or is cleared.
const GlslBlock* Source::FindStage(const std::string& name, bool vertex) const {
    for (const auto& stage : stages) {
        if (stage.name == name && stage.vertex == vertex) {
            return &stage;
        }
    }
    return nullptr;
}

// Any earlier content of the Source is dropped before parsing, even if the parse then fails. A
// null source returns false without writing a message, and a success leaves the error string
// untouched. The result holds its own copies, so the text is needed only during the call.
bool Parse(std::string_view text, Source* source, std::string* error) {
    if (source == nullptr) {
        return false;
    }
    *source = Source{};
    Parser parser(text, source);
    if (!parser.Run(error)) {
        *source = Source{};
        return false;
    }
    return true;
}

}  // namespace gfx::effect_source
