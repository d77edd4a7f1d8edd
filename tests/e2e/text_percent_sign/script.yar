Say, 100%% done
Say, %%%n%%%
Calc, %n% %% 7
