// ViewHelper: digit-text arithmetic and the calculator.
#include "script/objects/viewhelper.h"

#include "calc/decimalstring.h"
#include "calc/expressiontext.h"

QString ViewHelper::add(const QString& var1, const QString& var2)
{
    return DecimalString::add(var1, var2);
}

QString ViewHelper::multiply(const QString& var1, const QString& var2String)
{
    return DecimalString::multiply(var1, var2String);
}

QString ViewHelper::multiply(const QString& var1, int var2String)
{
    return DecimalString::multiply(var1, var2String);
}

QString ViewHelper::toHex(const QString& valueStr, const QString& hexStr)
{
    return DecimalString::toHex(valueStr, hexStr);
}

QString ViewHelper::toHex10(const QString& valueStr, const QString& hexStr)
{
    return DecimalString::toHex10(valueStr, hexStr);
}

QString ViewHelper::formatExpression(const QString& expression)
{
    return ::formatExpression(expression);
}

QString ViewHelper::evalExpression(const QString& expression, int f, bool* ok)
{
    return ::evalExpression(expression, f, ok);
}
