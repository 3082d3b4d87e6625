/*
 * Macros that expand into getter and setter pairs inside entity classes, each keyed by the
 * stringified getter name, so the attribute's name in the model must equal the getter's name.
 * Scalar getters read through typed helpers, and integer getters pass a fallback. The picture
 * setter stores an empty QVariant for a null image. To-one links are split into a declaration
 * macro and a definition macro, and castObjects turns a to-many list into typed pointers.
 */
#pragma once

#include <QList>

// Typed accessors over a record's attributes, for the thin entity classes.
#define CUTIVO_ATTR_TEXT(getter, setter)                                                           \
    QString getter() const { return textValue(QStringLiteral(#getter)); }                          \
    void setter(const QString& value) { setValue(QStringLiteral(#getter), value); }
// `fallback` is handed to integerValue with the key; Diagnosis passes NoType (-2) for statusId and
// -1 for interval this way.
#define CUTIVO_ATTR_INT(getter, setter, fallback)                                                  \
    qint64 getter() const { return integerValue(QStringLiteral(#getter), fallback); }             \
    void setter(qint64 value) { setValue(QStringLiteral(#getter), value); }
#define CUTIVO_ATTR_REAL(getter, setter)                                                           \
    double getter() const { return doubleValue(QStringLiteral(#getter)); }                         \
    void setter(double value) { setValue(QStringLiteral(#getter), value); }
#define CUTIVO_ATTR_BOOL(getter, setter)                                                           \
    bool getter() const { return boolValue(QStringLiteral(#getter)); }                             \
    void setter(bool value) { setValue(QStringLiteral(#getter), value); }
#define CUTIVO_ATTR_DATE(getter, setter)                                                           \
    QDateTime getter() const { return dateValue(QStringLiteral(#getter)); }                        \
    void setter(const QDateTime& value) { setValue(QStringLiteral(#getter), value); }
// A null QImage is stored as an empty QVariant, so a cleared picture and an unset one both pass
// value().isNull(), which ImageData::isPlaceholder relies on.
#define CUTIVO_ATTR_PICTURE(getter, setter)                                                        \
    QImage getter() const { return value(QStringLiteral(#getter)).value<QImage>(); }              \
    void setter(const QImage& value) {                                                             \
        setValue(QStringLiteral(#getter), value.isNull() ? QVariant() : QVariant(value));          \
    }
// To-one links: declared in the class, defined in its source where the destination is complete.
#define CUTIVO_TO_ONE(Type, getter, setter)                                                        \
    Type* getter() const;                                                                          \
    void setter(Type* value);
// The getter's static_cast does no check: whatever object is stored under the name must really be
// a Type.
#define CUTIVO_TO_ONE_IMPL(Class, Type, getter, setter)                                            \
    Type* Class::getter() const { return static_cast<Type*>(object(QStringLiteral(#getter))); }    \
    void Class::setter(Type* value) { setObject(QStringLiteral(#getter), value); }
// Typed to-many lists.
template <typename T, typename Source> QList<T*> castObjects(const Source& objects) {
    QList<T*> typed;
    typed.reserve(objects.size());
    for (auto* object : objects) {
        typed.append(static_cast<T*>(object));
    }
    return typed;
}
