; first comment

   ; indented comment   
    
;last
