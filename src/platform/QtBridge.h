#pragma once
// The one pair of conversions between file bytes and widget text.

#include <QFile>
#include <QString>
#include <string>

namespace kalmora {

inline QString toQ(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }
inline std::string fromQ(const QString& text) { const QByteArray b = text.toUtf8(); return {b.constData(), size_t(b.size())}; }
inline QString pathToQ(const std::string& path) { return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size()))); }
inline std::string pathFromQ(const QString& path) { const QByteArray b = QFile::encodeName(path); return {b.constData(), size_t(b.size())}; }

} // namespace kalmora
