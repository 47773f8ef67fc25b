#pragma once

#include "search/index/ignorerules.h"
#include "search/index/searchscope.h"

#include <QList>
#include <QStringList>

#include <functional>

class JSON;

// The quick search's settings in its configuration document: one reader and
// one writer that know the keys and their defaults.

struct SearchSettings
{
    IgnoreRules rules;
    bool fuzzySearch = true;
};

// The flags and the ignore lists; absent keys give the defaults.
SearchSettings readSearchSettings(const JSON& config);

// Applies the saved scope list ("searchList") to `scopes`, which holds the
// default scopes: saved defaults take their stored depth, type and state,
// saved user scopes are appended. `canRead` tells whether a folder can be
// read (a scope that cannot starts disabled).
void restoreSavedScopes(const JSON& config, QList<ScopePtr>& scopes,
                        const std::function<bool(const QString&)>& canRead);

// Writes every key: the favourites' paths, the scopes (the Quick Launch
// scope is never among them), the lists, and each flag whose stored value
// differs from the setting.
void writeSearchSettings(JSON& config, const SearchSettings& settings,
                         const QList<ScopePtr>& scopes, const QStringList& favoritePaths);

// Whether the document has a favourites list at all (an empty one counts).
bool hasFavoriteList(const JSON& config);
QStringList readFavoriteList(const JSON& config);
