#include "tools/youtube/json_fields.h"

namespace brisquelle {

std::optional<nlohmann::json> parse_json_document(std::string_view bytes) {
    try {
        nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (document.is_discarded()) return std::nullopt;
        return document;
    } catch (const std::exception&) {  // allocation failures; the parser itself reports by value here
        return std::nullopt;
    }
}

const nlohmann::json& empty_object() {
    static const nlohmann::json object = nlohmann::json::object();
    return object;
}

}  // namespace brisquelle
