; included by script.yar
