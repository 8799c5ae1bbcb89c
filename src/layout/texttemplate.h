#pragma once

#include "layout/layout.h"

#include <QString>
#include <QVector>

#include <optional>

// The text of a layout element: literal text with values in braces.
//   {NOME}  {rvTemp.Secretaria}  {Total|money}  {$ORGAO}
//   {#page}  {#pages}  {#today|date}  {#copy}  {#count}  {#sum(Total)|money}
// "{{" and "}}" stand for the braces themselves.
namespace TextTemplate {

// Returns nothing and sets `error` when the text is malformed.
std::optional<QVector<TextPiece>> parse(const QString &text, QString *error);

// One value with an optional "|format": "NOME", "view.NOME", "$VAR", and the
// expressions "page", "pages", "today", "copy", "count", "sum(Column)" (with
// or without a leading '#'). `expressionsOnly` refuses plain column names.
std::optional<TextPiece> parseValue(const QString &text, bool expressionsOnly, QString *error);

}
