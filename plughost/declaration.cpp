/*
 * Splits a declaration's text into a name, parameter types and a result type, and maps type names
 * to kinds. Parameter names are discarded, so only the order of the types remains.
 */
#include "host.h"

namespace plughost {

// Matching is exact and case-sensitive: `integer`, like any class name, counts as an Object.
Kind kind_of_type(std::string_view typeName)
{
    if (typeName.empty())
        return Kind::None;
    if (typeName == "Integer")
        return Kind::Integer;
    if (typeName == "Boolean")
        return Kind::Boolean;
    if (typeName == "String")
        return Kind::String;
    return Kind::Object;
}

static std::string_view trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// "name as Type" -> "Type"
static std::string type_after_as(std::string_view s)
{
    size_t at = s.find(" as ");
    return at == std::string_view::npos ? std::string() : std::string(trim(s.substr(at + 4)));
}

// Parses "Name(p as T,q as U) as R"; "Close" has neither parameters nor parentheses.
Declaration Declaration::parse(std::string_view text)
{
    // `Constructor(writer as BinaryStream,includeGZHeader as Boolean)` gives the name
    // `Constructor`, the types `BinaryStream` and `Boolean`, and an empty result type.
    Declaration d;
    size_t open = text.find('(');
    if (open == std::string_view::npos) {
        size_t as = text.find(" as ");
        d.name = std::string(trim(text.substr(0, as)));
        d.resultType = as == std::string_view::npos ? "" : type_after_as(text);
        return d;
    }
    d.name = std::string(trim(text.substr(0, open)));
    size_t close = text.find(')', open);
    if (close == std::string_view::npos)
        throw CallError("unbalanced declaration: " + std::string(text));
    std::string_view params = trim(text.substr(open + 1, close - open - 1));
    while (!params.empty()) {
        size_t comma = params.find(',');
        // A parameter without " as " still adds an entry, an empty one, so positions keep matching
        // the arguments.
        d.paramTypes.push_back(type_after_as(params.substr(0, comma)));
        params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 1);
    }
    // The search starts at the closing parenthesis so that a parameter's " as " is not taken for
    // the result's: `LastError() as Integer` leaves `) as Integer`.
    d.resultType = type_after_as(text.substr(close));
    return d;
}

} // namespace plughost
