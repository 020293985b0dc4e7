#pragma once

#include <QString>
#include <exception>
#include <string>

// The one error type that crosses module boundaries. Its message is meant for
// the user: components put into it what went wrong and where, and the window
// that catches it decides how to show it.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};
