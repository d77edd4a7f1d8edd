Put, PATH
Def, YARSHIFT_E2E_ENV
Put, plain
