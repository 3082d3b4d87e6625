#pragma once

#include <optional>
#include <vector>

#include <QJsonObject>
#include <QString>

namespace cutivo::platform {

// What an endpoint accepts in its body: each known key with its JSON type and size, from the
// entity wire mappings the client speaks, plus the call parameters. Keys the schema does not
// name are allowed (and never stored) but still bounded in size and depth.
class WireSchema {
public:
    enum class Type {
        Number,
        Id, // a number, or text holding a whole number (call parameters)
        Text,
        Boolean,
        Scalar,          // a number, a text or a boolean
        NamedDiagnoses,  // {"primary_id": n, "primary": text, ...}
        QuestionAnswers, // [{"question_description": text, "answer_description": text, ...}]
    };
    struct Field {
        QString key;
        Type type = Type::Text;
        int maxLength = 0; // texts; 0 means the default
    };

    // The schemas by name: an entity ("Patient", "Mole", ...) for uploads, or "Login",
    // "Lookup", "Delete", "Attachment" for the other calls with a body.
    static const WireSchema* named(const QString& name);

    // None when the body conforms; otherwise a message naming the first fault.
    std::optional<QString> check(const QJsonObject& body) const;
    // A multipart form's text fields typed as this schema says (numbers and booleans parsed;
    // what does not parse stays text, which check() then refuses).
    QJsonObject typed(const QJsonObject& textFields) const;
    // Whether the key is one of the entity's stored fields (not a call parameter).
    bool isRecordField(const QString& key) const;

    static constexpr int kDefaultTextLength = 1024;
    static constexpr int kLongTextLength = 64 * 1024;
    static constexpr int kMaxDepth = 6;
    static constexpr int kMaxKeys = 256;
    static constexpr int kMaxArrayLength = 500;

    WireSchema(std::vector<Field> recordFields, std::vector<Field> parameters);

private:
    const Field* field(const QString& key) const;
    static std::optional<QString> checkValue(const Field& field, const QJsonValue& value);
    static std::optional<QString> checkBounds(const QString& key, const QJsonValue& value,
                                              int depth);

    std::vector<Field> recordFields_;
    std::vector<Field> parameters_;
};

} // namespace cutivo::platform
